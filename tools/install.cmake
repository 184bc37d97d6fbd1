# The installation step of the project scripts until the installer exists.
talkmesh_program(talkmesh-register-install ${CMAKE_CURRENT_SOURCE_DIR}/install/register_install_main.cpp)
target_link_libraries(talkmesh-register-install PRIVATE foundation)
