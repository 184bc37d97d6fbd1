# The skin compiler and dumper, and the generator of the default skins' pictures.
set(SKIN_TOOL_DIR ${CMAKE_CURRENT_SOURCE_DIR}/skin)
talkmesh_library(skin_tools ${SKIN_TOOL_DIR}/skin_compile.cpp ${SKIN_TOOL_DIR}/skin_decompile.cpp
  ${SKIN_TOOL_DIR}/skin_xml.cpp ${SKIN_TOOL_DIR}/host_file.cpp ${SKIN_TOOL_DIR}/skin_art.cpp)
target_link_libraries(skin_tools PUBLIC ui)

talkmesh_program(talkmesh-skin-compiler ${SKIN_TOOL_DIR}/skin_compiler_main.cpp)
target_link_libraries(talkmesh-skin-compiler PRIVATE skin_tools)
talkmesh_program(talkmesh-skin-dump ${SKIN_TOOL_DIR}/skin_dump_main.cpp)
target_link_libraries(talkmesh-skin-dump PRIVATE skin_tools)
talkmesh_program(talkmesh-skin-art ${SKIN_TOOL_DIR}/skin_art_main.cpp)
target_link_libraries(talkmesh-skin-art PRIVATE skin_tools)
