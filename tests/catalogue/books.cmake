# catalogue: books
quillory_add_test(tst_bookstore SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/tst_bookstore.cpp)
