# membership: coupons; the store and rules without widgets
quillory_add_test(tst_coupons SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/membership/tst_coupons.cpp)
