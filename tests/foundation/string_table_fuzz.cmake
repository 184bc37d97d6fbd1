talkmesh_fuzzer(fuzz_string_table SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/string_table_fuzz.cpp
  LIBS foundation SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/string_table)
