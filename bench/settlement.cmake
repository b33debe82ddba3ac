# settlement benchmarks
quillory_add_bench(bench_settlement ${CMAKE_CURRENT_SOURCE_DIR}/bench_settlement.cpp)
target_link_libraries(bench_settlement PRIVATE quillory_benchdata)
