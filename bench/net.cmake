# RPC layer: request round trips and latency on loopback with 1 and 64 clients against a bare
# Boost.Asio echo of the same bytes, and pushes to 100 connections.
if(TARGET net)
  kd_add_bench(net_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/LoopbackRoundTrips.cpp
    LIBS net)
endif()
