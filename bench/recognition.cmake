# The recognition benchmark: accuracy, rejection, magic-word detection and their CPU cost on
# speech generated at run time (scripts/make_corpus.sh) or given on the command line. Run by hand.
if(TARGET voice)
  set(dir ${CMAKE_CURRENT_LIST_DIR}/recognition)
  talkmesh_program(talkmesh-recognition-bench
    ${dir}/commands.cpp
    ${dir}/folder_corpus.cpp
    ${dir}/generated.cpp
    ${dir}/listening_run.cpp
    ${dir}/main.cpp
    ${dir}/report.cpp
    ${dir}/streams.cpp
    ${dir}/wave_input.cpp)
  target_link_libraries(talkmesh-recognition-bench PRIVATE voice)
  set_target_properties(talkmesh-recognition-bench PROPERTIES
    BUILD_RPATH "$<TARGET_FILE_DIR:platform>")
  target_compile_definitions(talkmesh-recognition-bench PRIVATE
    TALKMESH_MAKE_CORPUS="${PROJECT_SOURCE_DIR}/scripts/make_corpus.sh")
endif()
