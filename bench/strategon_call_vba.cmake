# call_vba on a 5,000-bar daily series: the per-call cost of a cached read (not the last bar)
# beside that of the first call, which runs the formula.
kd_add_engine_bench(strategon_call_vba_bench)
target_sources(strategon_call_vba_bench PRIVATE
  ${CMAKE_SOURCE_DIR}/libs/model2/src/strategon/tests/recordingquotesub.cpp)
