// Colour tables of a clip's frames.
#include "host/record/clip_colours.h"

#include <algorithm>

namespace glimbor::host {

namespace {
// An open-addressed table from colour to index, four times as large as the colours it holds.
constexpr std::size_t kSlots = 4 * kPaletteSize;
constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no 24-bit colour

std::size_t slot_of(std::uint32_t colour) {
  return (colour * 2654435761U) >> 22;  // the top 10 bits of a multiplicative hash: kSlots
}

// Packs the three bytes as 0xRRGGBB: 1, 2, 3 gives 0x010203. The top byte stays zero, so no pixel
// can equal kEmpty.
std::uint32_t colour_at(const FrameRgb& rgb, std::size_t pixel) {
  const std::uint8_t* p = rgb.data() + pixel * 3;
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}
}  // namespace

// On false the picture is left half filled: 256 colours, and indices only up to the pixel that
// brought one more.
bool index_colours(const FrameRgb& rgb, ClipPicture& picture) {
  static_assert(kSlots == 1024);
  std::array<std::uint32_t, kSlots> keys;
  std::array<std::uint8_t, kSlots> values{};
  keys.fill(kEmpty);
  picture.colours.clear();
  // No pixel matches this start value, so the first one always goes through the table and sets
  // last_index.
  std::uint32_t last = kEmpty;
  std::uint8_t last_index = 0;
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    const std::uint32_t colour = colour_at(rgb, i);
    if (colour != last) {
      // Linear probing ends because at most 256 of the 1024 slots are ever taken.
      std::size_t slot = slot_of(colour);
      while (keys[slot] != kEmpty && keys[slot] != colour) slot = (slot + 1) % kSlots;
      if (keys[slot] == kEmpty) {
        if (picture.colours.size() == kPaletteSize) return false;
        keys[slot] = colour;
        // The size before the push is the new colour's index, at most 255, so it fits a byte.
        values[slot] = static_cast<std::uint8_t>(picture.colours.size());
        picture.colours.push_back(colour);
      }
      last = colour;
      last_index = values[slot];
    }
    picture.indices[i] = last_index;
  }
  return true;
}

// Every index must be below colours.size(): the lookup is unchecked.
void picture_to_rgb(const ClipPicture& picture, FrameRgb& rgb) {
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    const std::uint32_t colour = picture.colours[picture.indices[i]];
    rgb[i * 3] = static_cast<std::uint8_t>(colour >> 16);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(colour >> 8);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(colour);
  }
}

bool ClipPalette::add(std::span<const std::uint32_t> colours) {
  const std::size_t before = colours_.size();
  for (const std::uint32_t colour : colours) {
    if (std::find(colours_.begin(), colours_.end(), colour) != colours_.end()) continue;
    if (colours_.size() == kPaletteSize) {
      // New colours are only appended, so cutting back undoes just this call: with 250 held and 10
      // new, six go in, the seventh fails and 250 remain.
      colours_.resize(before);
      return false;
    }
    colours_.push_back(colour);
  }
  return true;
}

// Entries of map past colours.size() keep their old values, and a false return may leave earlier
// ones overwritten.
bool ClipPalette::find(std::span<const std::uint32_t> colours,
                       std::array<std::uint8_t, kPaletteSize>& map) const {
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const auto at = std::find(colours_.begin(), colours_.end(), colours[i]);
    if (at == colours_.end()) return false;
    map[i] = static_cast<std::uint8_t>(at - colours_.begin());
  }
  return true;
}

}  // namespace glimbor::host
