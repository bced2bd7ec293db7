set(TEST_LIBS glimbor_assets modgen_core)
