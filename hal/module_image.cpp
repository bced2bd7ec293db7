// The module image the program carries: a process-lifetime copy of the stored image, changed
// in place by relink_module, at a fixed segment of the kit's address space.
#include <algorithm>
#include <array>

#include "assets/assets.h"
#include "hal/hal.h"

namespace glimbor {

static_assert(assets::kStoredModuleBytes == kModuleImageBytes);

std::span<std::uint8_t, kModuleImageBytes> show_module_image() {
  static std::array<std::uint8_t, kModuleImageBytes> image = [] {
    std::array<std::uint8_t, kModuleImageBytes> bytes{};
    std::copy(assets::StoredModuleImage.begin(), assets::StoredModuleImage.end(), bytes.begin());
    return bytes;
  }();
  static const bool mapped = kit::map_memory(image, kit::kShowImageSegment) != 0;
  (void)mapped;
  return image;
}

void restore_show_module_image() {
  const auto image = show_module_image();
  std::copy(assets::StoredModuleImage.begin(), assets::StoredModuleImage.end(), image.begin());
}

}  // namespace glimbor
