# membership: the member list page; the rules without widgets, the page offscreen
quillory_add_test(tst_memberlist SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/membership/tst_memberlist.cpp)
quillory_add_test(tst_memberlistpage SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/membership/tst_memberlistpage.cpp LIBS quillory_gui)
quillory_add_test(tst_membershipflow SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/membership/tst_membershipflow.cpp LIBS quillory_gui)
