# A task's handling of one order push against order books of several sizes.
if(TARGET jobcore AND TARGET hostservices)
  kd_add_bench(jobcore_pushes_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/jobcore_pushes_bench.cpp LIBS jobcore hostservices)
endif()
