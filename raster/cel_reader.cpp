// Autodesk Animator images (CEL/PIC, header word 0x9119): the palette to the DAC and the pixels
// into a frame buffer. Both take the byte position at which the image starts in the file.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

#include "raster/raster.h"

namespace glimbor {
namespace {

constexpr std::uint8_t kCelMagicLow = 0x19;
constexpr std::uint8_t kCelMagicHigh = 0x91;
constexpr std::size_t kCelHeaderBytes = 6;  // magic, width, height
constexpr std::uint64_t kCelPaletteOffset = 32;
constexpr std::uint64_t kCelPixelOffset = 800;
constexpr int kCelPaletteBytes = 768;
constexpr std::uint16_t kFrameWidth = 320;
constexpr std::uint16_t kFrameHeight = 200;
constexpr std::size_t kSegmentBytes = 65536;

// Closes the file on every way out of a reader.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A position the file offset type cannot hold behaves like the end of the file: what follows
// reads as missing.
void seek_to(std::FILE* f, std::uint64_t position) {
  const auto offset = static_cast<off_t>(position);
  if (offset < 0 || static_cast<std::uint64_t>(offset) != position ||
      fseeko(f, offset, SEEK_SET) != 0) {
    fseeko(f, 0, SEEK_END);
  }
}

// Reads count bytes into the segment from offset on, wrapping at its end as a 16-bit offset
// does. Bytes the file does not deliver leave the buffer as it was.
void read_wrapped(std::FILE* f, FrameBuffer& buf, std::uint16_t offset, std::size_t count) {
  const std::size_t first = count < kSegmentBytes - offset ? count : kSegmentBytes - offset;
  const std::size_t got = std::fread(buf.data() + offset, 1, first, f);
  if (got == first && count > first) std::fread(buf.data(), 1, count - first, f);
}

}  // namespace

bool load_cel_palette(const char* name, std::uint32_t position) {
  File file(std::fopen(name, "rb"));
  if (!file) {
    std::printf("Can't locate %s", name);
    return false;
  }
  seek_to(file.get(), position + kCelPaletteOffset);
  write_port(pc::kPortDacWriteIndex, 0);
  for (int i = 0; i < kCelPaletteBytes; ++i) {
    // A missing byte reads as EOF, which the port takes as 255.
    write_port(pc::kPortDacData, static_cast<std::uint8_t>(std::fgetc(file.get())));
  }
  return true;
}

bool load_cel_image(const char* name, std::int16_t x, std::int16_t y, FrameBuffer& buf,
                    std::uint32_t position, std::uint8_t transparent) {
  File file(std::fopen(name, "rb"));
  if (!file) {
    std::printf("Can't locate %s\n", name);
    return false;
  }
  seek_to(file.get(), position);
  std::uint8_t header[kCelHeaderBytes] = {};
  const std::size_t header_read = std::fread(header, 1, sizeof header, file.get());
  // A header cut short is as unusable as a wrong magic: its width and height are unknown.
  if (header[0] != kCelMagicLow || header[1] != kCelMagicHigh || header_read < sizeof header) {
    std::printf("Error loading %s (%d,%d) at position %lu\n", name,
                static_cast<int>(static_cast<std::int8_t>(header[0])),
                static_cast<int>(static_cast<std::int8_t>(header[1])),
                static_cast<unsigned long>(position));
    return false;
  }
  std::uint16_t width = static_cast<std::uint16_t>(header[2] | header[3] << 8);
  std::uint16_t height = static_cast<std::uint16_t>(header[4] | header[5] << 8);
  seek_to(file.get(), position + kCelPixelOffset);
  if (width > kFrameWidth) width = kFrameWidth;
  if (height > kFrameHeight) height = kFrameHeight;
  const std::size_t count = std::size_t{width} * height;

  if (width == kFrameWidth) {
    // Full rows go in as one run, so an x other than 0 makes each row continue into the next.
    const auto start = static_cast<std::uint16_t>(x + kFrameWidth * y);
    if (transparent == 0) {
      read_wrapped(file.get(), buf, start, count);
    } else {
      for (std::size_t k = 0; k < count; ++k) {
        // A missing byte reads as EOF and is drawn as 255.
        const auto pixel = static_cast<std::uint8_t>(std::fgetc(file.get()));
        if (pixel != 0) buf[static_cast<std::uint16_t>(start + k)] = pixel;
      }
    }
    return true;
  }

  // An empty image asks for an empty work buffer, which the allocator refuses.
  std::unique_ptr<std::uint8_t[]> work(count == 0 ? nullptr
                                                  : new (std::nothrow) std::uint8_t[count]);
  if (!work) {
    std::printf("Not enought memory for loading %s", name);
    return false;
  }
  const std::size_t got = std::fread(work.get(), 1, count, file.get());
  // Only what the file delivered is drawn: the whole rows, then the part of the row that was cut.
  const std::span<const std::uint8_t> pixels(work.get(), got);
  const auto rows = static_cast<std::int16_t>(got / width);
  const auto rest = static_cast<std::int16_t>(got % width);
  const auto w = static_cast<std::int16_t>(width);
  const auto rest_y = static_cast<std::int16_t>(y + rows);
  const auto rest_pixels = pixels.subspan(got - static_cast<std::size_t>(rest));
  if (transparent != 0) {
    if (rows > 0) blit_rect_keyed(pixels, x, y, w, rows, buf, 0);
    if (rest > 0) blit_rect_keyed(rest_pixels, x, rest_y, rest, 1, buf, 0);
  } else {
    if (rows > 0) blit_rect(pixels, x, y, w, rows, buf);
    if (rest > 0) blit_rect(rest_pixels, x, rest_y, rest, 1, buf);
  }
  return true;
}

}  // namespace glimbor
