# The nowcast and cloud readers, the tonight model and their commands.
velmora_add_test(NAME test_tonight SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/nowcast_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metno_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tonight_test.cpp
  LIBS velmora_sources velmora_sky velmora_spaceweather velmora_cli_lib QT)
velmora_add_test(NAME test_tonight_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/tonight_window_test.cpp
  LIBS velmora_app velmora_test_httpserver Qt6::Test DISPLAY)
