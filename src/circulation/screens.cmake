# circulation: the counter's screens
target_sources(quillory_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/circulation/CDlgPay.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/circulation/CDlgCarDetail.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/circulation/CCounterCartBar.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/circulation/CDlgBookBrow.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/circulation/CDlgCar.cpp
)
