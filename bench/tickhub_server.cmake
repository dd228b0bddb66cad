# Quote server skeleton: per-call cost of a request handler (decode, per-call check, operation,
# reply built in the packet and handed to the connection) for getTag and a 300-entry getWeightInIndex.
if(TARGET tickhub_server)
  kd_add_bench(tickhub_server_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tickhub_server_bench.cpp LIBS tickhub_server)
endif()
