quillory_add_test(tst_filterbargrid SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/widgets/tst_filterbargrid.cpp LIBS quillory_gui)
