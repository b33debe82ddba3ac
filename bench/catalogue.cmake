# catalogue benchmarks
# Generated benchmark data, written through the stores; later benchmarks
# (members, loans, sales) add their generators here.
add_library(quillory_benchdata STATIC ${CMAKE_CURRENT_SOURCE_DIR}/BenchData.cpp)
target_include_directories(quillory_benchdata PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(quillory_benchdata PUBLIC quillory_core)

quillory_add_bench(bench_catalogue ${CMAKE_CURRENT_SOURCE_DIR}/bench_catalogue.cpp)
target_link_libraries(bench_catalogue PRIVATE quillory_benchdata)
