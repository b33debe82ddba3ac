# circulation: loans, sales and the ledger
target_sources(quillory_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/circulation/LoanStore.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/circulation/SaleStore.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/circulation/LedgerStore.cpp
)
