papyrant_bench(migration LIBS papyrant_library old_library_maker SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MigrationBench.cpp)
