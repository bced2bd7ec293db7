# Picture against sound measured from outside (bench/av_sync.sh, its own sound server and X
# server) over the opening's first flash. What does not depend on timing is checked: the sound
# recorded from the sink is the headless WAV sample for sample from the music's first sample on
# (nothing lost at the start), and the script finds the picture changes and their notes.
if(NOT TARGET glimbor)
  return()
endif()
add_test(NAME window_av_sync
         COMMAND bash ${PROJECT_SOURCE_DIR}/bench/av_sync.sh $<TARGET_FILE:glimbor> --until 9)
set_tests_properties(window_av_sync PROPERTIES TIMEOUT 300 ENVIRONMENT ASAN_OPTIONS=detect_leaks=0
                     PASS_REGULAR_EXPRESSION "reference: [1-9][0-9]* picture changes"
                     FAIL_REGULAR_EXPRESSION "av_sync: |missing|not in the recording")
