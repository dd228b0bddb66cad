# ContextInfo.get_market_data of one field for 10 stocks on a bar where nothing changed (the per-call
# cost), and the conversion of cached ticks into the context's tick dicts on a first load.
kd_add_engine_bench(strategon_market_data_bench)
target_sources(strategon_market_data_bench PRIVATE
  ${CMAKE_SOURCE_DIR}/libs/model2/src/strategon/tests/recordingquotesub.cpp)
