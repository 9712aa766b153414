papyrant_bench(json LIBS papyrant_foundation SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/JsonBench.cpp)
