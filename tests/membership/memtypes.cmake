# membership: membership types
quillory_add_test(tst_memtypes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/membership/tst_memtypes.cpp)
