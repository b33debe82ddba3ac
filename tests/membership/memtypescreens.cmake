# membership: the membership-type page and its editor, driven offscreen
quillory_add_test(tst_memtypescreens SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/membership/tst_memtypescreens.cpp LIBS quillory_gui)
