# glimbor and glimbor-view with standard output closed, in a window on an X server of their
# own (closed_streams.sh).
if(NOT TARGET glimbor OR NOT TARGET glimbor-view)
  return()
endif()
add_test(NAME closed_streams
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/with_xvfb.sh 1280x1024x24 bash
                 ${CMAKE_CURRENT_LIST_DIR}/closed_streams.sh $<TARGET_FILE:glimbor>
                 $<TARGET_FILE:glimbor-view> ${CMAKE_CURRENT_SOURCE_DIR}/readers/fixtures/scene.asc
                 ${CMAKE_CURRENT_BINARY_DIR}/closed_streams)
set_tests_properties(closed_streams PROPERTIES TIMEOUT 600 FAIL_REGULAR_EXPRESSION "FAIL:")
