# the query pages' waits
quillory_add_bench(bench_queries ${CMAKE_CURRENT_SOURCE_DIR}/bench_queries.cpp)
target_link_libraries(bench_queries PRIVATE quillory_benchdata)
