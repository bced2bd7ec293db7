set(TEST_LIBS glimbor_pc)
