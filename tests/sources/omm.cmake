# OMM readers, the element-set service's rules, and OMM against the two-line form.
velmora_add_test(NAME test_omm SOURCES omm_reader_test.cpp omm_twoline_test.cpp celestrak_rules_test.cpp
                 LIBS velmora_sources velmora_cli_lib)
