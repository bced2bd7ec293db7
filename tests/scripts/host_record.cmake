# --record: video files checked by FFmpeg's own tools (host_record.sh).
if(NOT TARGET glimbor)
  return()
endif()
find_program(FFPROBE ffprobe REQUIRED)
find_program(FFMPEG ffmpeg REQUIRED)
foreach(mode mkv mp4 webm_scale errors range pipe audio still clip)
  add_test(NAME host_record_${mode}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/host_record.sh ${mode} $<TARGET_FILE:glimbor>
                   ${CMAKE_CURRENT_BINARY_DIR}/host_record_${mode})
  set_tests_properties(host_record_${mode} PROPERTIES TIMEOUT 300 FAIL_REGULAR_EXPRESSION "FAIL:")
endforeach()
