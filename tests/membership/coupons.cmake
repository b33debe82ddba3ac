# membership: coupons; the store and rules without widgets
quillory_add_test(tst_coupons SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/membership/tst_coupons.cpp)
# membership: the coupon page and its dialogs, driven offscreen
quillory_add_test(tst_couponscreens SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/membership/tst_couponscreens.cpp LIBS quillory_gui)
