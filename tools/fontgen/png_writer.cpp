/*
 * Passes the pixels to libpng's simplified write call and turns a failure into an exception that
 * carries libpng's message.
 */
#include "png_writer.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace fontgen {

void write_grey_png(const std::string& path, int width, int height,
                    const std::vector<std::uint8_t>& pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;
  // The stride equals the width because a grey pixel takes one byte.
  if (png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), width, nullptr) == 0) {
    throw std::runtime_error("cannot write " + path + ": " + image.message);
  }
}

}  // namespace fontgen
