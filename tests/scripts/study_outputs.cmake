# Hashes, WAV and a recording of a headless run are the same in every --view (study_outputs.sh).
if(NOT TARGET glimbor)
  return()
endif()
add_test(NAME study_outputs
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/study_outputs.sh $<TARGET_FILE:glimbor>
                 ${CMAKE_CURRENT_BINARY_DIR}/study_outputs)
set_tests_properties(study_outputs PROPERTIES TIMEOUT 120 FAIL_REGULAR_EXPRESSION "FAIL:")
