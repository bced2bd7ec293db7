# Writes OUTPUT, the page's map of the show: the summary of a headless run of GLIMBOR (the scenes
# with their first and last frames, the frames in all) as a script that sets glimborShowMap.
execute_process(COMMAND ${GLIMBOR} --headless --json - OUTPUT_VARIABLE summary
                ERROR_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GLIMBOR} --headless --json - failed (${status})")
endif()
string(STRIP "${summary}" summary)
file(WRITE ${OUTPUT} "// The show's scenes and length, from a headless run.\nself.glimborShowMap = ${summary};\n")
