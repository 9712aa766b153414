if(TARGET papyrant_import)
  papyrant_bench(ocr LIBS papyrant_import SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/OcrBench.cpp)
endif()
