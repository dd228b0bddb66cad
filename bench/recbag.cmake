# Record model: typed reads and writes by field id against plain member access, keys, copies and
# the document form of an order record.
if(TARGET orderrecs)
  kd_add_bench(recbag_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/recbag_bench.cpp LIBS orderrecs)
endif()
