# The 3.12 engine's order_target_percent against the host's paper commander with 2,000 positions:
# the per-call cost of valuing the account three times and queueing the order.
kd_add_engine_bench(strategon_order_target_percent_bench)
if(TARGET strategon_order_target_percent_bench)
  target_link_libraries(strategon_order_target_percent_bench PRIVATE hosttrade)
endif()
