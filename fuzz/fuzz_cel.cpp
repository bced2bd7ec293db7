// Animator image and palette readers on any file. The first 7 input bytes choose the call: x and
// y (int16, little-endian), the image's position in the file (uint16) and the transparency flag;
// the rest is the file.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_input_file.h"
#include "raster/raster.h"

namespace {

constexpr std::size_t kParameterBytes = 7;

std::int16_t le16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static glimbor::fuzz::InputFile file;
  static glimbor::pc::Machine machine(glimbor::pc::TimeKind::virtual_);
  static const auto buf = std::make_unique<glimbor::FrameBuffer>();
  glimbor::install_machine(&machine);
  std::int16_t x = 0, y = 0;
  std::uint32_t position = 0;
  std::uint8_t transparent = 0;
  if (size >= kParameterBytes) {
    x = le16(data);
    y = le16(data + 2);
    position = static_cast<std::uint16_t>(le16(data + 4));
    transparent = data[6] & 1;
    data += kParameterBytes;
    size -= kParameterBytes;
  }
  const char* name = file.write(data, size);
  glimbor::load_cel_palette(name, position);
  glimbor::load_cel_image(name, x, y, *buf, position, transparent);
  return 0;
}
