# circulation: the carts collected at the counter
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/circulation/CartEntry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/circulation/CartState.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/circulation/BorrowRules.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/circulation/BorrowPageRules.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/circulation/CartRules.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/circulation/PayState.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/circulation/Settlement.cpp
)
