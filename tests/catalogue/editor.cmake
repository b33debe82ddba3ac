# catalogue: editor
quillory_add_test(tst_bookeditrules SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/tst_bookeditrules.cpp)
quillory_add_test(tst_bookeditor SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/tst_bookeditor.cpp LIBS quillory_gui)
