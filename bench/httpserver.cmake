pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib) # the clients
papyrant_bench(httpserver LIBS papyrant_library PkgConfig::HTTPLIB SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/HttpServerBench.cpp)
