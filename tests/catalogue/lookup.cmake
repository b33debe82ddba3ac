# catalogue: lookup
# The local HTTP server is shared by every test that fetches over the network.
target_sources(quillory_testsupport PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/LocalHttpServer.cpp)
target_link_libraries(quillory_testsupport PUBLIC Qt6::Network)

quillory_add_test(tst_lookupreplies SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/tst_lookupreplies.cpp)
quillory_add_test(tst_booklookup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/tst_booklookup.cpp LIBS quillory_gui)
