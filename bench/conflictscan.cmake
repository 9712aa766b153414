papyrant_bench(conflictscan LIBS papyrant_sync SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ConflictScanBench.cpp)
