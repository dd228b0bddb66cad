# ContextInfo::prepareStocks of 50 stocks on a bar where nothing changed: the per-call cost of the
# data functions' stock preparation once every list reaches the current bar.
kd_add_engine_bench(strategon_prepare_stocks_bench)
target_sources(strategon_prepare_stocks_bench PRIVATE
  ${CMAKE_SOURCE_DIR}/libs/model2/src/strategon/tests/recordingquotesub.cpp)
