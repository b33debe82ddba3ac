# circulation: the carts collected at the counter
quillory_add_test(tst_cartstate SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/circulation/tst_cartstate.cpp)
quillory_add_test(tst_borrowrules SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/circulation/tst_borrowrules.cpp)
quillory_add_test(tst_cartrules SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/circulation/tst_cartrules.cpp)
quillory_add_test(tst_settlement SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/circulation/tst_settlement.cpp)
quillory_add_test(tst_paystate SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/circulation/tst_paystate.cpp)
