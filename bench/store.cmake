papyrant_bench(store LIBS papyrant_store SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StoreBench.cpp)
