if(TARGET papyrant_pdf)
  papyrant_bench(textlayer LIBS papyrant_pdf SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TextLayerBench.cpp)
endif()
