talkmesh_fuzzer(fuzz_archive_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/archive_reader_fuzz.cpp
  LIBS foundation SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/archive_reader)
