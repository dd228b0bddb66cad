# Document building, checking and JSON writing of RPC-sized messages.
if(TARGET bson)
  kd_add_bench(bson_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/bson_bench.cpp LIBS bson)
endif()
