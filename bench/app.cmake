# The application's recognition through its Document: scoring and choosing among 100 trained
# commands, and the CPU that always-on listening for the magic word costs.
if(TARGET app AND TARGET test_support)
  talkmesh_benchmark(app_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_bench.cpp
    LIBS app test_support)
endif()
