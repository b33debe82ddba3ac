# membership: coupons, added one by one or generated in batches
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/CouponStore.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/CouponRules.cpp)
# membership: the coupon page and its add and batch dialogs
target_sources(quillory_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/CouponFormFields.h
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/CDlgCouponsManage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/CDlgCouponAdd.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/CDlgCouponCreate.cpp)
