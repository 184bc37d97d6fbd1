# The installed main program on its own headless device: start to first frame, resident memory
# while listening with 50 trained commands, and the end of a spoken command to its execution
# (system_bench); the memory and descriptors of the program and its device over a long run of
# listening and spoken commands (soak_bench).
if(TARGET app AND TARGET test_support AND TARGET device_core AND TARGET device_test_helper)
  find_package(GTest REQUIRED)
  set(dir ${CMAKE_CURRENT_LIST_DIR}/system)
  # The installed program on its device, shared by the benchmark of its figures and the soak.
  add_library(installed_program_bench STATIC
    ${dir}/installed_program.cpp
    ${dir}/measures.cpp
    ${dir}/trained_set.cpp
    ${dir}/wakeups.cpp
    ${dir}/engine_cost.cpp
    ${dir}/instruction_counter.cpp
    ${dir}/callgrind_counter.cpp
    ${dir}/wake_cost.cpp
    ${PROJECT_SOURCE_DIR}/tests/device/device_harness.cpp
    ${PROJECT_SOURCE_DIR}/tests/device/main_package.cpp
    ${PROJECT_SOURCE_DIR}/tests/device/program_log.cpp
    ${PROJECT_SOURCE_DIR}/tests/device/screen_picture.cpp
    ${PROJECT_SOURCE_DIR}/tests/device/shell_windows.cpp
    ${PROJECT_SOURCE_DIR}/tests/device/started_programs.cpp
    ${PROJECT_SOURCE_DIR}/tests/voice/spoken_words.cpp)
  talkmesh_defaults(installed_program_bench)
  # The device helpers report what goes wrong through GoogleTest's failure messages.
  target_link_libraries(installed_program_bench PUBLIC app device_core test_support GTest::gtest)
  target_compile_definitions(installed_program_bench PRIVATE
    TALKMESH_TEST_DEVICE_BIN="$<TARGET_FILE:talkmesh-device>"
    TALKMESH_TEST_DEVICECTL_BIN="$<TARGET_FILE:devicectl>"
    TALKMESH_TEST_HELPER_BIN="$<TARGET_FILE:device_test_helper>"
    TALKMESH_TEST_REFERENCES="${PROJECT_SOURCE_DIR}/tests/device/references"
    TALKMESH_TEST_INSTALLER_BIN="$<TARGET_FILE:talkmesh-wceload>"
    TALKMESH_TEST_MAIN_PACKAGE="${CMAKE_BINARY_DIR}/packages/ZarniTalkmesh_pocket.CAB"
    TALKMESH_TEST_PLATFORM_DIR="$<TARGET_FILE_DIR:platform>")
  add_dependencies(installed_program_bench talkmesh-device devicectl device_test_helper
    talkmesh-wceload package_ZarniTalkmesh_pocket_CAB)
  foreach(bench system_bench soak_bench)
    set(main ${dir}/main.cpp)
    if(bench STREQUAL soak_bench)
      set(main ${dir}/soak_main.cpp)
    endif()
    talkmesh_program(${bench} ${main})
    target_link_libraries(${bench} PRIVATE installed_program_bench)
    set_target_properties(${bench} PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:platform>")
  endforeach()
endif()
