# catalogue: lookup
# Reading the stores' replies (QtCore); the searches and the picture check
# need QtGui's image reader, so they go with the screens.
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/LookupReplies.cpp
)
target_sources(quillory_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/BookLookup.cpp
)
