# The answer first: the first-start chooser, the headline, local time, the
# alerts at start and the not-live banner, in the real window.
velmora_add_test(NAME test_answer_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/answer_window_test.cpp
  LIBS velmora_app velmora_test_httpserver Qt6::Test DISPLAY)
