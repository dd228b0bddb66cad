# The audit-log writers with INFO off (one level check per call) and the text of a reply line.
if(TARGET fieldbank)
  kd_add_bench(logprint_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/logprint_bench.cpp LIBS fieldbank)
endif()
