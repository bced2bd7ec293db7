set(TEST_LIBS glimbor_show)
