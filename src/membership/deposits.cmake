# membership: deposits and the account balance
target_sources(quillory_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/membership/DepositStore.cpp)
