// A clip's colours: each frame as a table of its colours with indices into it, and the palette
// that frames share.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "host/common/frame_rgb.h"

namespace glimbor::host {

inline constexpr std::size_t kPaletteSize = 256;

// A frame as the colours it uses (0xRRGGBB, in order of first use) and an index a pixel.
struct ClipPicture {
  std::vector<std::uint32_t> colours;
  std::array<std::uint8_t, kFramePixels> indices{};
};

// Fills picture from rgb; false when the frame has more than 256 colours (a frame of the show
// has at most its palette's).
bool index_colours(const FrameRgb& rgb, ClipPicture& picture);
// The frame again as RGB.
void picture_to_rgb(const ClipPicture& picture, FrameRgb& rgb);

// Up to 256 colours, each at a fixed index once added.
class ClipPalette {
 public:
  // Adds the colours not in it yet; false, leaving it as it was, when they would not fit.
  bool add(std::span<const std::uint32_t> colours);
  // The colours' indices in it (map[i] for colours[i]); false when one is not in it.
  bool find(std::span<const std::uint32_t> colours,
            std::array<std::uint8_t, kPaletteSize>& map) const;
  std::span<const std::uint32_t> colours() const { return colours_; }

 private:
  std::vector<std::uint32_t> colours_;
};

}  // namespace glimbor::host
