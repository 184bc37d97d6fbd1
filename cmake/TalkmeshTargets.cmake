# Shared settings of the project's own targets.

if(TALKMESH_SANITIZE STREQUAL "address")
  set(TALKMESH_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(TALKMESH_SANITIZE STREQUAL "thread")
  set(TALKMESH_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
else()
  set(TALKMESH_SANITIZER_FLAGS "")
endif()
if(TALKMESH_SANITIZER_FLAGS)
  add_compile_options(${TALKMESH_SANITIZER_FLAGS})
  add_link_options(${TALKMESH_SANITIZER_FLAGS})
endif()

# In the fuzz build all code carries libFuzzer's coverage instrumentation, so that a fuzz target
# is guided by the parser it calls and not only by its own few lines.
if(TALKMESH_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The project's own targets build without warnings on the compilers it supports. The project's
# test builds make them errors (TALKMESH_WERROR); a user's build does not, so a newer compiler's
# new warning never stops it.
set(TALKMESH_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(TALKMESH_WERROR)
  list(APPEND TALKMESH_WARNINGS -Werror)
endif()

function(talkmesh_warnings target)
  target_compile_options(${target} PRIVATE ${TALKMESH_WARNINGS})
endfunction()

# Most of a file's compile time goes to the headers every file of its target includes, so the
# project's own libraries and programs compile as unity units of a few files each. A file whose
# file-local names meet another file's in one unit is listed with SKIP_UNITY_BUILD_INCLUSION in
# its folder's CMakeLists.txt and compiles alone; so does, found here, a file with a using-directive
# at file scope, which would change what the names of the files after it mean.
option(TALKMESH_UNITY "Compile the project's libraries and programs as unity units" ON)

function(talkmesh_defaults target)
  talkmesh_warnings(${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

function(talkmesh_unity target)
  if(NOT TALKMESH_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    file(STRINGS ${path} directives REGEX "^using namespace")
    if(directives)
      set_source_files_properties(${path} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# A static library of the system's own code.
function(talkmesh_library name)
  add_library(${name} STATIC ${ARGN})
  talkmesh_defaults(${name})
  talkmesh_unity(${name})
endfunction()

# A program of the system or of the device.
function(talkmesh_program name)
  add_executable(${name} ${ARGN})
  talkmesh_defaults(${name})
  talkmesh_unity(${name})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN")
endfunction()

# One GoogleTest program per folder. Test suites are labelled by the end of their name:
# ...Threads -> threads, ...Audio -> audio, ...Device -> device, ...System -> system, else unit.
# Those cases run one process each (they start devices, programs and threads of their own), and so
# do death tests and Smartphone cases (the handheld's kind is read once a process). The other unit
# cases run together, in UNIT_SHARDS processes of the program (2 unless given): most of a unit
# case's time alone would be starting and ending its process.
# Most of a test file's compile time goes to the headers all of them share, so a test program
# compiles as a few unity units.
option(TALKMESH_UNITY_TESTS "Compile test programs as unity units" ON)
set(TALKMESH_THREAD_TEST_TARGETS "" CACHE INTERNAL "")
function(talkmesh_test_program name)
  cmake_parse_arguments(T "THREADS" "UNIT_SHARDS" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/default_device_root.cpp)
  talkmesh_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:platform>")
  if(TALKMESH_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  # A test's own code is light to run and heavy to compile (each case's macros expand to much
  # code): it is not optimised, and the fuzzers' coverage is not counted in it.
  target_compile_options(${name} PRIVATE -O0)
  if(TALKMESH_FUZZ)
    target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  set(others "")
  foreach(pair IN ITEMS Threads:threads Audio:audio Device:device System:system)
    string(REPLACE ":" ";" kv ${pair})
    list(GET kv 0 suffix)
    list(GET kv 1 label)
    gtest_discover_tests(${name} TEST_FILTER "*${suffix}.*:*${suffix}/*"
      PROPERTIES LABELS ${label} TIMEOUT 300 ENVIRONMENT TALKMESH_DEVICE_AUTOSTART=0
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
    string(APPEND others ":*${suffix}.*:*${suffix}/*")
  endforeach()
  string(SUBSTRING "${others}" 1 -1 others)
  set(fresh "*DeathTest*:*Smartphone*")
  gtest_discover_tests(${name} TEST_FILTER "${fresh}-${others}"
    PROPERTIES LABELS unit TIMEOUT 300 ENVIRONMENT TALKMESH_DEVICE_AUTOSTART=0
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  if(NOT DEFINED T_UNIT_SHARDS)
    set(T_UNIT_SHARDS 2)
  endif()
  if(T_UNIT_SHARDS GREATER 0)
    math(EXPR last "${T_UNIT_SHARDS} - 1")
    foreach(index RANGE ${last})
      set(test ${name}.unit.${index})
      add_test(NAME ${test} COMMAND ${name} "--gtest_filter=*-${others}:${fresh}")
      set_tests_properties(${test} PROPERTIES LABELS unit TIMEOUT 300
        ENVIRONMENT "TALKMESH_DEVICE_AUTOSTART=0;GTEST_TOTAL_SHARDS=${T_UNIT_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
  endif()
  # The thread-sanitizer build compiles only the programs that hold thread tests.
  if(T_THREADS)
    if(NOT TARGET threads_tests)
      add_custom_target(threads_tests)
    endif()
    add_dependencies(threads_tests ${name})
  endif()
endfunction()

# A fuzz target over one parser: built with libFuzzer when TALKMESH_FUZZ is on, otherwise with a
# small driver that replays files. CTest replays the committed seeds and, with libFuzzer, fuzzes
# briefly. Seeds live in the folder given by SEEDS. A few bytes may honestly describe a picture of
# millions of pixels, which a sanitised build on a loaded machine decodes in seconds: the time-out
# per input is there to catch hangs only.
function(talkmesh_fuzzer name)
  cmake_parse_arguments(F "" "SEEDS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  talkmesh_defaults(${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:platform>")
  if(TALKMESH_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    # Inputs larger than the seeds, when the parser's limits lie beyond them.
    set(max_len "")
    if(F_MAX_LEN)
      set(max_len -max_len=${F_MAX_LEN})
    endif()
    add_test(NAME ${name}.replay COMMAND ${name} -runs=0 ${F_SEEDS})
    add_test(NAME ${name}.fuzz
      COMMAND ${CMAKE_COMMAND} -E env TALKMESH_DEVICE=${CMAKE_CURRENT_BINARY_DIR}/${name}_fuzz_root
              $<TARGET_FILE:${name}> -max_total_time=5 -rss_limit_mb=1024 -timeout=60 ${max_len}
              ${corpus} ${F_SEEDS})
    set_tests_properties(${name}.fuzz PROPERTIES LABELS "unit;fuzz" FIXTURES_REQUIRED ${name}_corpus)
    add_test(NAME ${name}.corpus COMMAND ${CMAKE_COMMAND} -E make_directory ${corpus})
    set_tests_properties(${name}.corpus PROPERTIES FIXTURES_SETUP ${name}_corpus LABELS "unit;fuzz")
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
    add_test(NAME ${name}.replay COMMAND ${name} ${F_SEEDS})
  endif()
  set_tests_properties(${name}.replay PROPERTIES LABELS "unit;fuzz"
    ENVIRONMENT TALKMESH_DEVICE=${CMAKE_CURRENT_BINARY_DIR}/${name}_root)
endfunction()

# A benchmark program: compiled in every build, run by hand.
function(talkmesh_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  talkmesh_defaults(${name})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:platform>")
endfunction()
