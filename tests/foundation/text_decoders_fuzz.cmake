talkmesh_fuzzer(fuzz_text_decoders SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/text_decoders_fuzz.cpp
  LIBS foundation SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/text_decoders)
