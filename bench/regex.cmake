papyrant_bench(regex LIBS papyrant_foundation SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RegexBench.cpp)
