if(TARGET papyrant_window)
  papyrant_bench(window LIBS papyrant_window PkgConfig::SQLITE3 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WindowBench.cpp)
  target_compile_definitions(bench_window PRIVATE PAPYRANT_SCRIPTS_DIR="${PAPYRANT_SCRIPTS_DIR}"
                                                  PAPYRANT_PDF_SAMPLES="${PROJECT_SOURCE_DIR}/tests/data/invoices/pdf-text"
                                                  PAPYRANT_SAMPLES="${PROJECT_SOURCE_DIR}/tests/data/invoices")
  if(TARGET papyrant_scripts)
    add_dependencies(bench_window papyrant_scripts)
  endif()
endif()
