# Benchmarks of the platform library.
talkmesh_benchmark(registry_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/registry_bench.cpp
  LIBS platform foundation test_support)
talkmesh_benchmark(files_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_bench.cpp
  LIBS platform test_support)
