# Whole-series column encoding through the dispatcher: a day of ticks and a day of K-lines.
if(TARGET p4delta)
  kd_add_bench(p4delta_columns_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/p4delta_columns.cpp
               LIBS p4delta ZLIB::ZLIB)
endif()
