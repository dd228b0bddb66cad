# Gateway program: orderV2 round trips through the tradegate server object to the demo broker
# module (which answers at once), 1 and 64 clients, against the bare echo of the same bytes.
if(TARGET tradegate_server AND TARGET demobroker)
  kd_add_bench(tradegate_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tradegate_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoopbackRoundTrips.cpp LIBS tradegate_server)
  add_dependencies(tradegate_bench demobroker)
  target_compile_definitions(tradegate_bench PRIVATE KD_DEMOBROKER_FILE="$<TARGET_FILE:demobroker>")
endif()
