# The show in an SDL window under Xvfb: picture, resize, screenshot, closing, signals, Escape
# held and tapped, seeking, pause, the DOS prompt, no sound device.
if(NOT TARGET glimbor)
  return()
endif()
find_package(X11 REQUIRED)
add_executable(window_probe ${CMAKE_CURRENT_LIST_DIR}/window_probe.cpp)
target_link_libraries(window_probe PRIVATE X11::X11)
find_program(XVFB Xvfb REQUIRED)
# Xvfb renders OpenGL in software, so the automatic choice scales on the processor there;
# window_picture_gpu covers the renderer's texture path.
foreach(test picture picture_gpu signals escape tap seek pause keys prompt no_sound stats)
  set(mode ${test})
  set(options "")
  if(test STREQUAL "picture_gpu")
    set(mode picture)
    set(options --scaler gpu)
  endif()
  add_test(NAME window_${test}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/with_xvfb.sh 1280x1024x24 bash
                   ${CMAKE_CURRENT_LIST_DIR}/window_show.sh ${mode} $<TARGET_FILE:glimbor>
                   $<TARGET_FILE:window_probe> ${CMAKE_CURRENT_BINARY_DIR}/window_${test} ${options})
  set_tests_properties(window_${test} PROPERTIES TIMEOUT 600 FAIL_REGULAR_EXPRESSION "FAIL:")
endforeach()


# The music after a seek, through a sound server of the test's own.
add_test(NAME window_seek_sound
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/with_xvfb.sh 1280x1024x24 bash
                 ${CMAKE_CURRENT_LIST_DIR}/window_seek_sound.sh $<TARGET_FILE:glimbor>
                 $<TARGET_FILE:window_probe> ${CMAKE_CURRENT_BINARY_DIR}/window_seek_sound)
set_tests_properties(window_seek_sound PROPERTIES TIMEOUT 600 FAIL_REGULAR_EXPRESSION "FAIL:")
