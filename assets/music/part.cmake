# The module image, generated from the score and the sample recipes by tools/modgen.
set(music_sources ${CMAKE_CURRENT_LIST_DIR}/score.txt ${CMAKE_CURRENT_LIST_DIR}/instruments.txt)
set(music_image ${CMAKE_CURRENT_BINARY_DIR}/module_image.cpp)
add_custom_command(
  OUTPUT ${music_image}
  COMMAND modgen ${music_sources} ${music_image}
  DEPENDS modgen ${music_sources}
  COMMENT "Generating the module image from assets/music"
  VERBATIM)
target_sources(glimbor_assets PRIVATE ${music_image})
