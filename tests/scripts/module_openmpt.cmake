# The show's module as the kit exports it opens in an independent player (openmpt123) as a
# four-channel module with 31 samples and the show's 18 orders. Included by the test list, this
# file adds the test; run with -P, it is the test.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${EXPORTER} ${OUT} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "export failed (${rc}): ${err}")
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/lib/module_info.cmake)
  check_module_info(${OUT})
  return()
endif()

add_executable(module_export ${CMAKE_CURRENT_LIST_DIR}/module_export.cpp)
target_link_libraries(module_export PRIVATE glimbor_kit glimbor_assets)
find_program(OPENMPT123 openmpt123 REQUIRED)
add_test(NAME module_openmpt_info
         COMMAND ${CMAKE_COMMAND} -DEXPORTER=$<TARGET_FILE:module_export> -DOPENMPT123=${OPENMPT123}
                 -DOUT=${CMAKE_CURRENT_BINARY_DIR}/module_openmpt.mod -P ${CMAKE_CURRENT_LIST_FILE})
