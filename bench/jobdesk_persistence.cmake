# Task centre: one save cycle of 10,000 queued tasks with two orders each, committed to the SQLite
# file, and the cost of queueing a task or an order, which runs on every task change.
if(TARGET jobdesk AND TARGET hostservices)
  kd_add_bench(jobdesk_persistence_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/jobdesk_persistence_bench.cpp
    LIBS jobdesk hostservices net)
  # The saving desk of the task library's crash test and the temporary-folder helper.
  target_include_directories(jobdesk_persistence_bench PRIVATE
    ${CMAKE_SOURCE_DIR}/libs/traderbase/base_mini/task_mini/tests ${CMAKE_SOURCE_DIR}/platform/utils/tests)
endif()
