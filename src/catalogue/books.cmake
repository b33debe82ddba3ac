# Book records (QtCore).
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/BookStore.cpp
)
