# membership: coupons, added one by one or generated in batches
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/CouponStore.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/CouponRules.cpp)
