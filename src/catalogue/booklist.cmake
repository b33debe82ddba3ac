# catalogue: booklist
# The book list page: its rules (QtCore) and the page (Widgets).
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/BookListRules.cpp
)
target_sources(quillory_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/CDlgFolioharbor.cpp
)
