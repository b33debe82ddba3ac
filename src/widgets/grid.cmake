# The filter-bar grid of the list pages. Its filter rules are QtCore
# (common/GridFilter, in quillory_core).
target_sources(quillory_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/GridModel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/GridFilterProxy.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/ColumnFit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/CFilterBarGridCtrl.cpp
)
# What the pages share on screen: their background, button rows and value labels.
target_sources(quillory_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/PageLook.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/CValueLabel.cpp
)
