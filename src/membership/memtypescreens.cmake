# membership: the membership-type page and its editor
target_sources(quillory_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/CDlgMemClsManage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/CDlgMemClsEdit.cpp)
