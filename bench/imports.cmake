# the book import against a python script doing the same
quillory_add_bench(bench_imports ${CMAKE_CURRENT_SOURCE_DIR}/bench_imports.cpp)
target_link_libraries(bench_imports PRIVATE quillory_benchdata)
