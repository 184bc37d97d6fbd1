talkmesh_fuzzer(fuzz_xml_loader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/xml_loader_fuzz.cpp
  LIBS foundation SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/xml_loader)
