# glimbor-view: options, the headless picture of a model and of an image, and the window under
# Xvfb.
if(TARGET glimbor-view)
  set(view_fixtures ${CMAKE_CURRENT_SOURCE_DIR}/readers/fixtures)
  add_test(NAME view_help COMMAND glimbor-view --help)
  set_tests_properties(view_help PROPERTIES PASS_REGULAR_EXPRESSION "--png OUT")
  add_test(NAME view_missing_file COMMAND glimbor-view --png ${CMAKE_CURRENT_BINARY_DIR}/x.png
                                          ${CMAKE_CURRENT_BINARY_DIR}/no_such_model.asc)
  set_tests_properties(view_missing_file PROPERTIES WILL_FAIL TRUE)
  add_test(NAME view_png_model COMMAND glimbor-view --png ${CMAKE_CURRENT_BINARY_DIR}/view_model.png
                                       --mode 3 ${view_fixtures}/scene.asc)
  add_test(NAME view_png_image COMMAND glimbor-view --png ${CMAKE_CURRENT_BINARY_DIR}/view_image.png
                                       --raw ${view_fixtures}/stripes.cel)
  add_test(NAME view_window COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/readers/view_window.sh
                                    $<TARGET_FILE:glimbor-view> ${view_fixtures}/scene.asc)
  set_tests_properties(view_window PROPERTIES TIMEOUT 300)
endif()
