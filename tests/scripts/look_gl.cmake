# The vga look's OpenGL path against its processor path, under Xvfb (Mesa's llvmpipe gives
# an OpenGL 3.3 context there): at the window's 1280 x 960 and at 2880 x 2160, with the mask.
if(NOT TARGET glimbor)
  return()
endif()
add_executable(look_gl_check ${CMAKE_CURRENT_LIST_DIR}/look_gl_check.cpp)
target_link_libraries(look_gl_check PRIVATE glimbor_host_window)
add_test(NAME window_look_gl_agrees
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/with_xvfb.sh 3000x2200x24 $<TARGET_FILE:look_gl_check>
                 1280x960 1440x1080 2880x2160)
# In a sanitizer build: the display libraries SDL loads (D-Bus, X11, Mesa) keep allocations to
# the end; the headless tests check the program's own memory.
set_tests_properties(window_look_gl_agrees PROPERTIES TIMEOUT 300 FAIL_REGULAR_EXPRESSION "FAIL:"
                     ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
