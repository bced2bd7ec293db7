# The window's player keys and study mode under Xvfb (window_study.sh): frame steps both ways
# and the views compared pixel for pixel with headless --frames, the display and the overlay
# drawn over the picture only, seeks by time, mute, Q and F.
if(NOT TARGET glimbor OR NOT TARGET window_probe)
  return()
endif()
foreach(mode step display keys)
  add_test(NAME window_study_${mode}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/with_xvfb.sh 1280x1024x24 bash
                   ${CMAKE_CURRENT_LIST_DIR}/window_study.sh ${mode} $<TARGET_FILE:glimbor>
                   $<TARGET_FILE:window_probe> ${CMAKE_CURRENT_BINARY_DIR}/window_study_${mode})
  set_tests_properties(window_study_${mode} PROPERTIES TIMEOUT 600 FAIL_REGULAR_EXPRESSION "FAIL:")
endforeach()
