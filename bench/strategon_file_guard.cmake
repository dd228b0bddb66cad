# The 3.12 engine's file-access audit hook: its cost per audit event it does not watch and per
# allowed open and close under the "write only" policy, each against the same loop before the hook
# is installed. Brings the engine up with the test programs' runtime tree in the build's runtime/bin.
if(TARGET strategon312_objects)
  set(strategon_dir ${CMAKE_SOURCE_DIR}/libs/model2/src/strategon)
  kd_add_bench(strategon_file_guard_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strategon_file_guard_bench.cpp
            ${strategon_dir}/tests/enginetest.cpp ${strategon_dir}/tests/runtimetree.cpp
    LIBS strategon312_objects)
  target_include_directories(strategon_file_guard_bench PRIVATE ${strategon_dir}/tests)
  target_compile_definitions(strategon_file_guard_bench PRIVATE
    KD_TEST_PYTHON_HOME="${KD_PYTHON312_HOME_FOUND}"
    KD_BENCH_RUNTIME_BIN="${CMAKE_BINARY_DIR}/runtime/bin")
  set_target_properties(strategon_file_guard_bench PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endif()
