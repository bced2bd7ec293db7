set(TEST_LIBS glimbor_objects3d glimbor_assets)
