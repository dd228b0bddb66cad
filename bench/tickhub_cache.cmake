# Quote server, cached series: requestFromCache replies per second on loopback for a day of
# one-minute bars (the sample 600000.SH series), read by a request thread, compressed by column and
# sent back, with 1 and 8 clients at once.
if(TARGET tickhub_server AND TARGET samplequotes)
  kd_add_bench(tickhub_cache_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tickhub_cache_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoopbackRoundTrips.cpp LIBS tickhub_server samplequotes)
  target_compile_definitions(tickhub_cache_bench PRIVATE KD_BENCH_SAMPLES="${CMAKE_SOURCE_DIR}/runtime/samples")
endif()
