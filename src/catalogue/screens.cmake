# Catalogue reference pages: their rules (QtCore) and screens (Widgets).
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/ReferenceRules.cpp
)
target_sources(quillory_gui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/RefScreenSupport.h
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/RefTreePage.h
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/CDlgBookClsModify.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/CDlgShuJiaModify.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/CDlgPublish.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/CDlgVarEdit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/CDlgBaseBkCls.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/CDlgBaseShuJia.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/CDlgBasePublisher.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/CDlgBaseOthers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/CDlgBaseParam.cpp
)
