if(TARGET papyrant_import AND TARGET papyrant_pdf)
  papyrant_bench(analysis LIBS papyrant_import SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AnalysisBench.cpp)
  target_compile_definitions(bench_analysis PRIVATE PAPYRANT_SCRIPTS_DIR="${PAPYRANT_SCRIPTS_DIR}"
                             PAPYRANT_ANALYSIS_SAMPLES="${PROJECT_SOURCE_DIR}/tests/data/invoices/pdf-text")
  if(TARGET papyrant_scripts)
    add_dependencies(bench_analysis papyrant_scripts)
  endif()
endif()
