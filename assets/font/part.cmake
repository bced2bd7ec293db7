# The font image, generated from the glyph pictures in glyphs.txt.
set(font_image_cpp ${CMAKE_CURRENT_BINARY_DIR}/font_image.cpp)
add_custom_command(
  OUTPUT ${font_image_cpp}
  COMMAND fontgen image ${CMAKE_CURRENT_LIST_DIR}/glyphs.txt ${font_image_cpp}
  DEPENDS fontgen ${CMAKE_CURRENT_LIST_DIR}/glyphs.txt
  COMMENT "Generating the font image")
target_sources(glimbor_assets PRIVATE ${font_image_cpp})
