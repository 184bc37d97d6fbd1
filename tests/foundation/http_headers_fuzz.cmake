talkmesh_fuzzer(fuzz_http_headers SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/http_headers_fuzz.cpp
  LIBS foundation SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/http_headers)
