# membership: member records and registration
quillory_add_test(tst_members SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/membership/tst_members.cpp)
quillory_add_test(tst_memberedit SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/membership/tst_memberedit.cpp LIBS quillory_gui)
quillory_add_test(tst_memberrows SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/membership/tst_memberrows.cpp)
