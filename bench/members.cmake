# member benchmarks
quillory_add_bench(bench_members ${CMAKE_CURRENT_SOURCE_DIR}/bench_members.cpp)
target_link_libraries(bench_members PRIVATE quillory_benchdata)
