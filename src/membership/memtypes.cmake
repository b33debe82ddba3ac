# membership: membership types
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/MemTypeStore.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/membership/MemTypeRules.cpp)
