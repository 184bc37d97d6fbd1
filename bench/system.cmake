# The installed main program on its own headless device: start to first frame, resident memory
# while listening with 50 trained commands, and the end of a spoken command to its execution.
if(TARGET app AND TARGET test_support AND TARGET device_core AND TARGET device_test_helper)
  find_package(GTest REQUIRED)
  set(dir ${CMAKE_CURRENT_LIST_DIR}/system)
  talkmesh_program(system_bench
    ${dir}/installed_program.cpp
    ${dir}/main.cpp
    ${dir}/trained_set.cpp
    ${PROJECT_SOURCE_DIR}/tests/device/device_harness.cpp
    ${PROJECT_SOURCE_DIR}/tests/device/program_log.cpp
    ${PROJECT_SOURCE_DIR}/tests/device/screen_picture.cpp
    ${PROJECT_SOURCE_DIR}/tests/device/shell_windows.cpp
    ${PROJECT_SOURCE_DIR}/tests/device/started_programs.cpp
    ${PROJECT_SOURCE_DIR}/tests/voice/spoken_words.cpp)
  # The device helpers report what goes wrong through GoogleTest's failure messages.
  target_link_libraries(system_bench PRIVATE app device_core test_support GTest::gtest)
  set_target_properties(system_bench PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:platform>")
  target_compile_definitions(system_bench PRIVATE
    TALKMESH_TEST_DEVICE_BIN="$<TARGET_FILE:talkmesh-device>"
    TALKMESH_TEST_DEVICECTL_BIN="$<TARGET_FILE:devicectl>"
    TALKMESH_TEST_HELPER_BIN="$<TARGET_FILE:device_test_helper>"
    TALKMESH_TEST_REFERENCES="${PROJECT_SOURCE_DIR}/tests/device/references"
    TALKMESH_BENCH_INSTALL_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/install_on_device.sh"
    TALKMESH_BENCH_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(system_bench talkmesh-device devicectl Talkmesh talkmesh-register-install
    skins)
endif()
