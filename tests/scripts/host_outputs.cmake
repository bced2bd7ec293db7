# How the headless runner's outputs end: stop and fatal signals, failed runs, closed standard
# descriptors, a folder that refuses files, a full disk, an output that cannot be opened,
# standard output, the fade of an early stop, the progress line (host_outputs.sh).
if(NOT TARGET glimbor)
  return()
endif()
foreach(mode hangup fatal failed closed folder full_disk before stdout fade progress)
  add_test(NAME host_outputs_${mode}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/host_outputs.sh ${mode} $<TARGET_FILE:glimbor>
                   ${CMAKE_CURRENT_BINARY_DIR}/host_outputs_${mode})
  set_tests_properties(host_outputs_${mode} PROPERTIES TIMEOUT 300 FAIL_REGULAR_EXPRESSION "FAIL:")
endforeach()
