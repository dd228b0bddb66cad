# Block codec throughput: encode and decode of realistic quote columns against memcpy.
if(TARGET p4delta)
  kd_add_bench(p4delta_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/p4delta_bench.cpp LIBS p4delta)
  # The price walk of the codec's tests.
  target_include_directories(p4delta_bench PRIVATE ${CMAKE_SOURCE_DIR}/p4delta/tests)
endif()
