# glimbor --export-module writes a module that an independent player opens with the show's
# shape; --export-module-image writes the stored image bytes. Included by the test list, this
# file adds the test; run with -P, it is the test.
if(CMAKE_SCRIPT_MODE_FILE)
  file(MAKE_DIRECTORY ${WORK})
  set(module ${WORK}/glimbor.mod)
  set(image ${WORK}/glimbor.img)
  file(REMOVE ${module} ${image})
  execute_process(COMMAND ${GLIMBOR} --export-module ${module} --export-module-image ${image}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "export failed (${rc}): ${out}${err}")
  endif()
  file(SIZE ${image} image_size)
  if(NOT image_size EQUAL 19318)
    message(FATAL_ERROR "the stored image has ${image_size} bytes, not 19318")
  endif()
  include(${CMAKE_CURRENT_LIST_DIR}/lib/module_info.cmake)
  check_module_info(${module})

  # A file that cannot be written is an error, not a success.
  execute_process(COMMAND ${GLIMBOR} --export-module ${WORK}/no/such/dir/x.mod
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    message(FATAL_ERROR "an unwritable --export-module file reported success")
  endif()
  return()
endif()

if(TARGET glimbor)
  find_program(OPENMPT123 openmpt123 REQUIRED)
  add_test(NAME host_export
           COMMAND ${CMAKE_COMMAND} -DGLIMBOR=$<TARGET_FILE:glimbor> -DOPENMPT123=${OPENMPT123}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/host_export -P ${CMAKE_CURRENT_LIST_FILE})
endif()
