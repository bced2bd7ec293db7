# --record-look: sharp keeps the recording's pictures, vga draws the monitor look.
if(NOT TARGET glimbor)
  return()
endif()
add_test(NAME host_record_look
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/record_look.sh $<TARGET_FILE:glimbor>
                 ${CMAKE_CURRENT_BINARY_DIR}/record_look)
set_tests_properties(host_record_look PROPERTIES TIMEOUT 300 FAIL_REGULAR_EXPRESSION "FAIL:")
