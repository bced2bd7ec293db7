# The fuzz targets' bodies over their corpus, without libFuzzer: in the sanitizer build this
# runs every reader, every render mode, the texture and the out-of-memory paths under ASan and
# UBSan at each test run.
foreach(name cel model world)
  add_executable(fuzz_replay_${name} ${PROJECT_SOURCE_DIR}/fuzz/fuzz_${name}.cpp
                                     ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(fuzz_replay_${name} PRIVATE glimbor_objects3d glimbor_raster glimbor_hal
                                                    glimbor_pc)
  add_test(NAME fuzz_replay_${name}
           COMMAND fuzz_replay_${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
endforeach()
