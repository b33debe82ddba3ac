quillory_add_test(tst_pickers SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/widgets/tst_pickers.cpp LIBS quillory_gui)
