if(TARGET papyrant_export)
  papyrant_bench(report LIBS papyrant_export SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ReportBench.cpp)
endif()
