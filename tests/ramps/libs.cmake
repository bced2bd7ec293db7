set(TEST_LIBS glimbor_scenes glimbor_raster glimbor_hal)
