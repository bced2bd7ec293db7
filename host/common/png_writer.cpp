// PNG files of 8-bit RGB and palette pictures, through libpng.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "host/common/png_writer.h"

#include "host/common/atomic_output.h"

namespace glimbor::host {

namespace {
// libpng's message, or the system's reason when a write failed underneath.
struct PngFailure {
  std::string message;
  int error_number = 0;
};

void on_png_error(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  failure->message = message;
  failure->error_number = errno;
  png_longjmp(png, 1);
}
void on_png_warning(png_structp, png_const_charp) {}

// How the pixels are stored: RGB with libpng's default effort, or palette indices.
struct Layout {
  int bytes_per_pixel = 3;
  const std::uint8_t* palette = nullptr;  // 256 x (r, g, b): indexed
  int colours = 0;                        // the palette entries written: up to the last used
};

// Palette pictures compress well with no filter and the fastest level: each frame of the show
// then writes several times faster than as RGB.
constexpr int kIndexedCompressionLevel = 1;
constexpr int kPaletteEntries = 256;

// libpng reports errors by longjmp back to here; no local state lives across it.
bool encode(png_structp png, png_infop info, std::FILE* file, png_const_bytep* rows, int width,
            int height, const Layout& layout) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               layout.palette != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout.palette != nullptr) {
    png_color colours[kPaletteEntries];
    for (int i = 0; i < layout.colours; ++i) {
      colours[i] = {layout.palette[i * 3], layout.palette[i * 3 + 1], layout.palette[i * 3 + 2]};
    }
    png_set_PLTE(png, info, colours, layout.colours);
    png_set_compression_level(png, kIndexedCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows));
  png_write_end(png, nullptr);
  return true;
}

bool write_picture(const std::string& path, std::span<const std::uint8_t> pixels, int width,
                   int height, const Layout& layout, std::string& error) {
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                           static_cast<std::size_t>(layout.bytes_per_pixel)) {
    error = "picture size does not match its pixels";
    return false;
  }
  // Written beside the target and renamed into place: a failure leaves the target as it was.
  AtomicOutput out;
  if (!out.open(path, error)) return false;
  PngFailure failure;
  errno = 0;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory";
    return false;
  }
  std::vector<png_const_bytep> rows(static_cast<std::size_t>(height));
  const std::size_t row_bytes = static_cast<std::size_t>(width) * layout.bytes_per_pixel;
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + y * row_bytes;
  const bool encoded = encode(png, info, out.file(), rows.data(), width, height, layout);
  png_destroy_write_struct(&png, &info);
  if (!encoded) {
    error = "cannot write " + path + ": " +
            (failure.error_number != 0 ? std::strerror(failure.error_number) : failure.message);
    return false;
  }
  return out.commit(error);
}
}  // namespace

bool write_png(const std::string& path, std::span<const std::uint8_t> rgb, int width, int height,
               std::string& error) {
  return write_picture(path, rgb, width, height, Layout{}, error);
}

bool write_png_indexed(const std::string& path, std::span<const std::uint8_t> indices,
                       std::span<const std::uint8_t, 768> palette, int width, int height,
                       std::string& error) {
  const auto last = std::max_element(indices.begin(), indices.end());
  const int colours = last != indices.end() ? *last + 1 : 1;
  return write_picture(path, indices, width, height, Layout{1, palette.data(), colours}, error);
}

}  // namespace glimbor::host
