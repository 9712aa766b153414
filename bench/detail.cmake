if(TARGET papyrant_detail)
  papyrant_bench(detail LIBS papyrant_detail SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DetailBench.cpp)
  target_compile_definitions(bench_detail PRIVATE PAPYRANT_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                                  PAPYRANT_SCRIPTS_DIR="${PAPYRANT_SCRIPTS_DIR}")
endif()
