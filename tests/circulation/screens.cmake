# circulation: the counter's screens, offscreen
quillory_add_test(tst_payscreen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/circulation/tst_payscreen.cpp LIBS quillory_gui)
quillory_add_test(tst_cartwindow SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/circulation/tst_cartwindow.cpp LIBS quillory_gui)
quillory_add_test(tst_borrowpage SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/circulation/tst_borrowpage.cpp LIBS quillory_gui)
quillory_add_test(tst_counterflow SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/circulation/tst_counterflow.cpp LIBS quillory_gui)
