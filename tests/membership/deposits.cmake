quillory_add_test(tst_deposits SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/membership/tst_deposits.cpp)
