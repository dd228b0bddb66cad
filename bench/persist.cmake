# Persistence service: the cost of queueing one record and of committing a task centre's save
# cycle (a document per task and per order) to the SQLite file.
if(TARGET persist)
  kd_add_bench(persist_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/persist_bench.cpp LIBS persist)
  target_include_directories(persist_bench PRIVATE ${CMAKE_SOURCE_DIR}/platform/utils/tests)
endif()
