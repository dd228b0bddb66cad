# kd_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; its cases run from the runtime bin folder, where the programs run,
# under CTest and when the program is started directly from any folder (its main enters the
# runtime tree that KD_RUNTIME_DIR names, else the one beside build*/tests).
if(KD_BUILD_TESTS)
  enable_testing()
  include(GoogleTest)
  add_library(kd_test_main STATIC ${CMAKE_SOURCE_DIR}/platform/utils/tests/TestMain.cpp)
  target_link_libraries(kd_test_main PUBLIC GTest::gmock GTest::gtest)
  # The job count of the build scripts.
  add_test(NAME scripts_jobs COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/tests/jobs_test.sh)
endif()

function(kd_add_test name)
  if(NOT KD_BUILD_TESTS)
    return()
  endif()
  # RESOURCE_LOCK: a name the test program's cases hold while they run, so that no two cases that
  # share something outside the process (a log file of the runtime tree) run at once.
  cmake_parse_arguments(T "" "RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kd_test_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(${name} kd_runtime_files)
  set(T_LOCK)
  if(T_RESOURCE_LOCK)
    set(T_LOCK RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${KD_RUNTIME_DIR}/bin
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "KD_RUNTIME_DIR=${KD_RUNTIME_DIR}" ${T_LOCK})
endfunction()
