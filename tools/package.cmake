# The packer that makes the handheld's packages (cabinet files) from the build's package lists.
talkmesh_program(talkmesh-package ${CMAKE_CURRENT_SOURCE_DIR}/package/package_main.cpp)
target_link_libraries(talkmesh-package PRIVATE cabinet)
