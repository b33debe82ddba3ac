# membership: member records and registration
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/MemberStore.cpp)
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/MemberEvents.h
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/MemberEditRules.cpp)
target_sources(quillory_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/CDlgFeeBuJiao.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/CDlgMemEdit.cpp)
