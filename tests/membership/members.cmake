# membership: member records and registration
quillory_add_test(tst_members SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/membership/tst_members.cpp)
