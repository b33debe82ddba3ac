# membership: member records and registration
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/MemberStore.cpp)
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/MemberEvents.h
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/MemberEditRules.cpp)
