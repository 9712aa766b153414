papyrant_bench(httpserver LIBS papyrant_library SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/HttpServerBench.cpp)
