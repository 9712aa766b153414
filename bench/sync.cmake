papyrant_bench(sync LIBS papyrant_sync PkgConfig::SQLITE3 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SyncBench.cpp)
