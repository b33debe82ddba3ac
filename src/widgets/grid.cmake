# The filter-bar grid of the list pages.
target_sources(quillory_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/GridModel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/CFilterBarGridCtrl.cpp
)
