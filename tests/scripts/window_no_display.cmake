# Without any display each program says in one line how to run without a window, and ends with
# status 2: glimbor names --headless, glimbor-view --png. Included by the test list, this file
# adds the tests; run with -P, it is one test.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          --unset=SDL_VIDEODRIVER ${PROGRAM} ${ARGS}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "exit status ${rc}, not 2:\n${out}${err}")
  endif()
  if(NOT "${out}${err}" MATCHES "^${NAME}: [^\n]*${OPTION}[^\n]*\n$")
    message(FATAL_ERROR "not one line naming ${OPTION}:\n${out}${err}")
  endif()
  return()
endif()

if(TARGET glimbor)
  add_test(NAME window_no_display
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:glimbor> -DARGS=--no-sound
                   -DNAME=glimbor -DOPTION=--headless -P ${CMAKE_CURRENT_LIST_FILE})
endif()
if(TARGET glimbor-view)
  add_test(NAME view_no_display
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:glimbor-view>
                   -DARGS=${CMAKE_CURRENT_SOURCE_DIR}/readers/fixtures/cube.asc
                   -DNAME=glimbor-view -DOPTION=--png -P ${CMAKE_CURRENT_LIST_FILE})
endif()
