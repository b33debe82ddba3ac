# membership: the member list page
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/MemberListRules.cpp)
target_sources(quillory_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/ListPageSupport.h
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/CDlgMemManage.cpp)
