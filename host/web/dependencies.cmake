# What the core needs under emscripten, in place of the machine's packages: the module-player
# library built for WebAssembly (host/web/libxmp_wasm.sh) and the asset generators of a native
# build, which run on the build machine.
set(GLIMBOR_LIBXMP_WASM "" CACHE PATH "Prefix of libxmp built with emscripten")
set(GLIMBOR_HOST_TOOLS "" CACHE PATH
    "Native build folder that holds tools/fontgen, tools/modgen and host/glimbor")
if(NOT EXISTS ${GLIMBOR_LIBXMP_WASM}/lib/libxmp.a)
  message(FATAL_ERROR "GLIMBOR_LIBXMP_WASM must name a prefix with lib/libxmp.a (make web)")
endif()
add_library(PkgConfig::XMP STATIC IMPORTED)
set_target_properties(PkgConfig::XMP PROPERTIES
  IMPORTED_LOCATION ${GLIMBOR_LIBXMP_WASM}/lib/libxmp.a
  INTERFACE_INCLUDE_DIRECTORIES ${GLIMBOR_LIBXMP_WASM}/include
  # Its header would include emscripten.h inside extern "C" for its export attribute, which
  # C++ cannot take; the plain visibility attribute declares the same functions.
  INTERFACE_COMPILE_DEFINITIONS XMP_SYM_VISIBILITY)
# No threads in the page: the show, its sound and its picture share the browser's main thread.
add_library(Threads::Threads INTERFACE IMPORTED)

foreach(tool fontgen modgen)
  set(path ${GLIMBOR_HOST_TOOLS}/tools/${tool}/${tool})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "GLIMBOR_HOST_TOOLS must name a native build with ${path} (make web)")
  endif()
  add_executable(${tool} IMPORTED)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${path})
endforeach()
# The native program, whose headless run gives the page its map of the show.
set(GLIMBOR_HOST_PROGRAM ${GLIMBOR_HOST_TOOLS}/host/glimbor)
if(NOT EXISTS ${GLIMBOR_HOST_PROGRAM})
  message(FATAL_ERROR "GLIMBOR_HOST_TOOLS must name a native build with ${GLIMBOR_HOST_PROGRAM} (make web)")
endif()
