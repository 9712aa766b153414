if(TARGET papyrant_import)
  find_package(pugixml REQUIRED)
  papyrant_bench(einvoice LIBS papyrant_import pugixml::pugixml SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/EInvoiceBench.cpp)
  target_compile_definitions(bench_einvoice PRIVATE PAPYRANT_SCRIPTS_DIR="${PAPYRANT_SCRIPTS_DIR}"
                             PAPYRANT_EINVOICE_SAMPLE="${PROJECT_SOURCE_DIR}/tests/data/invoices/einvoice-xml/xrechnung/src/test/business-cases/standard/01.08a-INVOICE_uncefact.xml"
                             PAPYRANT_EINVOICE_PDF_SAMPLE="${PROJECT_SOURCE_DIR}/tests/data/invoices/einvoice-pdf/corpus/XML-Rechnung/FX/EN16931_Gutschrift.pdf")
  if(TARGET papyrant_scripts)
    add_dependencies(bench_einvoice papyrant_scripts)
  endif()
endif()
