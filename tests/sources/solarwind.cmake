# The real-time solar wind readers and their commands.
velmora_add_test(NAME test_sources_solarwind SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/solarwind_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solarwind_cli_test.cpp
  LIBS velmora_sources velmora_cli_lib)
# The solar wind in the window: feeds from a loopback server, the line, the panel.
velmora_add_test(NAME test_sources_solarwind_window SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/solarwind_window_test.cpp
  LIBS velmora_app velmora_test_httpserver Qt6::Test DISPLAY)
