set(TEST_LIBS glimbor_hal)
