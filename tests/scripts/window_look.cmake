# The window's looks under Xvfb, on the processor into the window's surface and through the
# renderer's texture (window_probe comes from window_show.cmake).
if(NOT TARGET glimbor)
  return()
endif()
find_program(XWD xwd REQUIRED)
foreach(scaler cpu gpu)
  add_test(NAME window_look_${scaler}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/with_xvfb.sh 1600x1200x24 bash
                   ${CMAKE_CURRENT_LIST_DIR}/window_look.sh $<TARGET_FILE:glimbor>
                   $<TARGET_FILE:window_probe> ${CMAKE_CURRENT_BINARY_DIR}/window_look_${scaler}
                   --scaler ${scaler})
  set_tests_properties(window_look_${scaler} PROPERTIES TIMEOUT 600 FAIL_REGULAR_EXPRESSION "FAIL:")
endforeach()
