set(TEST_LIBS glimbor_host)
