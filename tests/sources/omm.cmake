# OMM readers, the element-set service's rules, and OMM against the two-line form.
velmora_add_test(NAME test_omm SOURCES omm_reader_test.cpp omm_twoline_test.cpp celestrak_rules_test.cpp
                 LIBS velmora_sources velmora_cli_lib)
# Downloads from the element-set service against the loopback test server.
velmora_add_test(NAME test_celestrak_download SOURCES celestrak_download_test.cpp
                 LIBS velmora_app velmora_test_httpserver QT)
