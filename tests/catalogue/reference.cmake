quillory_add_test(tst_referencestore SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/tst_referencestore.cpp)
