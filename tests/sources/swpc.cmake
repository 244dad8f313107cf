# The public forecasting service's products: readers, alert mapping, CLI.
velmora_add_test(NAME test_sources_swpc SOURCES swpc_test.cpp swpc_cli_test.cpp
  LIBS velmora_sources velmora_cli_lib)
velmora_add_test(NAME test_sources_swpc_app SOURCES swpc_source_test.cpp swpc_plot_test.cpp
  LIBS velmora_app velmora_test_httpserver QT)
velmora_add_test(NAME test_sources_swpc_window SOURCES swpc_window_test.cpp
  LIBS velmora_app velmora_test_httpserver DISPLAY)
