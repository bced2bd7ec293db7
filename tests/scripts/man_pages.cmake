# The manual pages: every option --help lists is in the page and the page lists no other, each
# choice of an option is explained, groff formats them without a warning, and cmake --install
# puts them beside the programs (man_pages.sh).
if(NOT TARGET glimbor OR NOT TARGET glimbor-view)
  return()
endif()
add_test(NAME man_pages
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/man_pages.sh ${PROJECT_SOURCE_DIR}
                 ${PROJECT_BINARY_DIR} $<TARGET_FILE:glimbor> $<TARGET_FILE:glimbor-view>
                 ${CMAKE_CURRENT_BINARY_DIR}/man_pages)
set_tests_properties(man_pages PROPERTIES TIMEOUT 120 FAIL_REGULAR_EXPRESSION "FAIL:")
