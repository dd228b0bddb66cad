# One slice of an algorithmic task over order maps of several sizes.
if(TARGET jobcore AND TARGET hostservices)
  kd_add_bench(jobcore_algorithm_trade_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/jobcore_algorithm_trade_bench.cpp
    LIBS jobcore hostservices)
endif()
