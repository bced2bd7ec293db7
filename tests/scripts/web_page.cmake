# The web page in headless Chromium (tests/web/page_test.mjs), on the page that `make web` built
# into GLIMBOR_WEB_PAGE; `make test` builds it and sets the folder. The test plays in real time
# with sound, so it runs alone.
set(GLIMBOR_WEB_PAGE "" CACHE PATH "Folder of the web page built by make web (empty: no page test)")
if(GLIMBOR_WEB_PAGE AND NOT GLIMBOR_SANITIZE AND TARGET glimbor)
  find_program(NODE node REQUIRED)
  find_program(CHROMIUM chromium REQUIRED)
  add_test(NAME web_page
           COMMAND ${NODE} ${PROJECT_SOURCE_DIR}/tests/web/page_test.mjs ${GLIMBOR_WEB_PAGE}
                   ${CHROMIUM} $<TARGET_FILE:glimbor>)
  set_tests_properties(web_page PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)
endif()
