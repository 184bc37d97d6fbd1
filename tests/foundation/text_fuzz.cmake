talkmesh_fuzzer(fuzz_text_parsers SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/text_parsers_fuzz.cpp
  LIBS foundation SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/text_parsers)
