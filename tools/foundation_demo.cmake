talkmesh_program(talkmesh-foundation-demo ${CMAKE_CURRENT_SOURCE_DIR}/foundation_demo.cpp)
target_link_libraries(talkmesh-foundation-demo PRIVATE foundation)
