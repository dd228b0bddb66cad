# The strategy engine's bar loop with an empty handlebar over 100,000 bars, against a plain Python
# loop calling the same function as often in the same interpreter; prints both per call and their
# ratio. Brings the engine up with the test programs' runtime tree in the build's runtime/bin.
if(TARGET strategon312_objects)
  set(strategon_dir ${CMAKE_SOURCE_DIR}/libs/model2/src/strategon)
  kd_add_bench(strategon_bar_loop_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strategon_bar_loop_bench.cpp
            ${strategon_dir}/tests/enginetest.cpp ${strategon_dir}/tests/runtimetree.cpp
    LIBS strategon312_objects)
  target_include_directories(strategon_bar_loop_bench PRIVATE ${strategon_dir}/tests)
  target_compile_definitions(strategon_bar_loop_bench PRIVATE
    KD_TEST_PYTHON_HOME="${KD_PYTHON312_HOME_FOUND}"
    KD_BENCH_RUNTIME_BIN="${CMAKE_BINARY_DIR}/runtime/bin")
  set_target_properties(strategon_bar_loop_bench PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endif()
