# circulation: loans, sales and the ledger
quillory_add_test(tst_circulationstore SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/circulation/tst_circulationstore.cpp)
