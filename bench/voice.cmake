# Voice engine: features, continuous matching and utterance scoring, as real-time factors.
if(TARGET voice)
  talkmesh_benchmark(voice_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/voice_bench.cpp LIBS voice)
endif()
