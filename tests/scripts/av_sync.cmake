# Picture against sound measured from outside (bench/av_sync.sh, its own sound server and X
# server) over the opening's first flash. What does not depend on timing is checked: the rig's
# reference source (av_sync_probe) is found in the grab and the recording before the show, the
# sound recorded from the sink is the headless WAV sample for sample over a stretch of the show,
# and the script finds the picture changes and their notes. Whether the music is whole from its
# first sample depends on the sound server keeping up, which a loaded machine does not promise:
# make bench measures that. The grab runs at 250 pictures a second, which two busy cores keep up
# with; make bench grabs at 1000.
if(NOT TARGET glimbor)
  return()
endif()
find_package(X11 REQUIRED)
add_executable(av_sync_probe ${CMAKE_CURRENT_LIST_DIR}/av_sync_probe.cpp)
target_link_libraries(av_sync_probe PRIVATE glimbor_host_window X11::X11)
add_test(NAME window_av_sync
         COMMAND bash ${PROJECT_SOURCE_DIR}/bench/av_sync.sh $<TARGET_FILE:glimbor> --until 9
                 --grab-rate 250 --probe $<TARGET_FILE:av_sync_probe>)
set_tests_properties(
  window_av_sync PROPERTIES
  TIMEOUT 300
  ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
  PASS_REGULAR_EXPRESSION
    "rig: picture - note.*equals the WAV sample for sample.*reference: [1-9][0-9]* picture changes"
  FAIL_REGULAR_EXPRESSION "av_sync: |sound: nothing recorded|rig: not measured")
