# catalogue: booklist
# The book list page: its rules without widgets.
quillory_add_test(tst_booklistrules SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/tst_booklistrules.cpp)
# The page itself, driven offscreen.
quillory_add_test(tst_booklist SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/tst_booklist.cpp LIBS quillory_gui)
quillory_add_test(tst_catalogueflow SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/tst_catalogueflow.cpp LIBS quillory_gui)
# Not a test: shows a screen and saves a picture of it (run under xvfb-run).
add_executable(quillory_screenshot ${CMAKE_CURRENT_SOURCE_DIR}/tools/screenshot.cpp)
target_link_libraries(quillory_screenshot PRIVATE quillory_testsupport quillory_gui)
