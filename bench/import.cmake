if(TARGET papyrant_import AND TARGET papyrant_pdf)
  papyrant_bench(import LIBS papyrant_import SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ImportBench.cpp)
  target_compile_definitions(bench_import PRIVATE PAPYRANT_PDF_SAMPLES="${PROJECT_SOURCE_DIR}/tests/data/invoices/pdf-text"
                                                  PAPYRANT_SAMPLES="${PROJECT_SOURCE_DIR}/tests/data/invoices"
                                                  PAPYRANT_SCRIPTS_DIR="${CMAKE_BINARY_DIR}/resources/scripts")
  add_dependencies(bench_import papyrant_scripts)
endif()
