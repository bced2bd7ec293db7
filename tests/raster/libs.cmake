set(TEST_LIBS glimbor_raster glimbor_assets)
