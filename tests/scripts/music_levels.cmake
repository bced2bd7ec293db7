# The show's music rendered by an independent player and measured with sox: no clipping, no DC
# offset, an ordinary loudness, and sections that differ in level or spectrum
# (scripts/music_levels.sh); and the tuning of its notes in the show's player (note_tuning).
# Included by the test list, this file adds the test; run with -P,
# it is the test.
if(CMAKE_SCRIPT_MODE_FILE)
  file(MAKE_DIRECTORY ${WORK})
  execute_process(COMMAND ${EXPORTER} ${WORK}/music.mod RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "export failed (${rc}): ${err}")
  endif()
  execute_process(COMMAND bash ${SCRIPT} ${WORK}/music.mod ${WORK} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE report ERROR_VARIABLE report_err)
  message("${report}${report_err}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the music's levels are off")
  endif()
  # The pitched instruments, pluck bass (4) and supersaw lead (7), in the show's player.
  execute_process(COMMAND ${TUNING} ${WORK}/music.mod 3 4 7 RESULT_VARIABLE rc
                  OUTPUT_VARIABLE report ERROR_VARIABLE report_err)
  message("${report}${report_err}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the music is out of tune")
  endif()
  return()
endif()

add_executable(note_tuning ${CMAKE_CURRENT_LIST_DIR}/note_tuning.cpp)
target_link_libraries(note_tuning PRIVATE PkgConfig::XMP)

find_program(SOX sox REQUIRED)
add_test(NAME music_levels
         COMMAND ${CMAKE_COMMAND} -DEXPORTER=$<TARGET_FILE:module_export>
                 -DTUNING=$<TARGET_FILE:note_tuning> -DSCRIPT=${PROJECT_SOURCE_DIR}/scripts/music_levels.sh
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/music_levels -P ${CMAKE_CURRENT_LIST_FILE})
