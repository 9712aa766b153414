if(TARGET papyrant_export)
  papyrant_bench(export LIBS papyrant_export SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ExportBench.cpp)
endif()
