# member benchmarks
quillory_add_bench(bench_members ${CMAKE_CURRENT_SOURCE_DIR}/bench_members.cpp)
target_link_libraries(bench_members PRIVATE quillory_benchdata)

# the login while the daily backup copies a file with many loans
quillory_add_bench(bench_login_backup ${CMAKE_CURRENT_SOURCE_DIR}/bench_login_backup.cpp)
target_link_libraries(bench_login_backup PRIVATE quillory_benchdata)

# opening the member list and the borrowing counter on many members
quillory_add_gui_bench(bench_member_pages ${CMAKE_CURRENT_SOURCE_DIR}/bench_member_pages.cpp)
target_link_libraries(bench_member_pages PRIVATE quillory_benchdata)
