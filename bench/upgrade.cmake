# upgrade benchmark: the version-1 file is built by the tests' fixture builder
quillory_add_bench(bench_upgrade ${CMAKE_CURRENT_SOURCE_DIR}/bench_upgrade.cpp
                   ${CMAKE_SOURCE_DIR}/tests/support/OldFiles.cpp)
target_include_directories(bench_upgrade PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
