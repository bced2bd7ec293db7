# Without any display the program says in one line that --headless exists and ends with
# status 2. Included by the test list, this file adds the test; run with -P, it is the test.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          --unset=SDL_VIDEODRIVER ${GLIMBOR} --no-sound
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "exit status ${rc}, not 2:\n${out}${err}")
  endif()
  if(NOT "${out}${err}" MATCHES "^glimbor: [^\n]*--headless[^\n]*\n$")
    message(FATAL_ERROR "not one line naming --headless:\n${out}${err}")
  endif()
  return()
endif()

if(TARGET glimbor)
  add_test(NAME window_no_display
           COMMAND ${CMAKE_COMMAND} -DGLIMBOR=$<TARGET_FILE:glimbor> -P ${CMAKE_CURRENT_LIST_FILE})
endif()
