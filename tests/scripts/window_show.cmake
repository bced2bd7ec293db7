# The show in an SDL window under Xvfb: picture, resize, screenshot, closing, signals, Escape.
if(NOT TARGET glimbor)
  return()
endif()
find_package(X11 REQUIRED)
add_executable(window_probe ${CMAKE_CURRENT_LIST_DIR}/window_probe.cpp)
target_link_libraries(window_probe PRIVATE X11::X11)
find_program(XVFB_RUN xvfb-run REQUIRED)
foreach(mode picture signals escape)
  add_test(NAME window_${mode}
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" bash
                   ${CMAKE_CURRENT_LIST_DIR}/window_show.sh ${mode} $<TARGET_FILE:glimbor>
                   $<TARGET_FILE:window_probe> ${CMAKE_CURRENT_BINARY_DIR}/window_${mode})
  set_tests_properties(window_${mode} PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE
                       FAIL_REGULAR_EXPRESSION "FAIL:")
endforeach()

