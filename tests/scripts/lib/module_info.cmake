# check_module_info(FILE): an independent player (openmpt123, in OPENMPT123) opens FILE as the
# show's module: a ProTracker M.K. module "Intro" with 4 channels, 31 samples, 18 orders and
# 5 patterns.
function(check_module_info file)
  execute_process(COMMAND ${OPENMPT123} --info ${file} RESULT_VARIABLE rc OUTPUT_VARIABLE info
                  ERROR_VARIABLE info_err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "openmpt123 --info failed (${rc}): ${info}${info_err}")
  endif()
  foreach(expected "Type\\.+: mod \\(ProTracker MOD \\(M\\.K\\.\\)\\)" "Channels\\.+: 4\n"
          "Samples\\.+: 31\n" "Orders\\.+: 18\n" "Patterns\\.+: 5\n" "Title\\.+: Intro\n")
    if(NOT info MATCHES "${expected}")
      message(FATAL_ERROR "openmpt123 --info does not report '${expected}':\n${info}")
    endif()
  endforeach()
endfunction()
