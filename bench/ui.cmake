# The UI framework's 16-bit drawing path: span operators, fades, the three-part painter, tile
# rotations and block copies, each beside a plain loop.
if(TARGET ui AND TARGET test_support)
  talkmesh_benchmark(ui_draw_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_draw_bench.cpp
    LIBS ui test_support)
endif()
