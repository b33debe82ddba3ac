# catalogue: editor
# The book editor's rules and list loader (QtCore), the dialog and the
# camera behind it (Widgets, Multimedia).
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/BookEditRules.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/BookEditLists.cpp
)
target_sources(quillory_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/CameraCapture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/CDlgBookInfoEdit.cpp
)
target_link_libraries(quillory_gui PUBLIC Qt6::Multimedia Qt6::MultimediaWidgets)
