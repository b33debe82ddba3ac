# the .xlsx export against libxlsxwriter writing the same cells itself
add_executable(bench_workbook ${CMAKE_CURRENT_SOURCE_DIR}/bench_workbook.cpp)
target_link_libraries(bench_workbook PRIVATE quillory_workbook benchmark::benchmark)
