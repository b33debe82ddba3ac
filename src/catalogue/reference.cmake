# Catalogue reference data: records, store, tree and screen rules (QtCore).
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/ReferenceStore.cpp
)
