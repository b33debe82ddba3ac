# Catalogue reference pages: the rules without widgets, then the screens.
quillory_add_test(tst_referencerules SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/tst_referencerules.cpp)
quillory_add_test(tst_basedata SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/tst_basedata.cpp LIBS quillory_gui)
