# Catalogue reference pages: their rules (QtCore) and screens (Widgets).
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/ReferenceRules.cpp
)
