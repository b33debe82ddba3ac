# The three pickers: member (CCombGrid), category (CCstmComboBox), shelf (CComboBoxTree).
target_sources(quillory_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/PickerCommon.h
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/CPickerBase.h
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/CPickerBase.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/CCombGrid.h
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/CCombGrid.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/CCstmComboBox.h
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/CCstmComboBox.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/CComboBoxTree.h
  ${CMAKE_CURRENT_SOURCE_DIR}/widgets/CComboBoxTree.cpp
)
