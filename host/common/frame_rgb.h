// Presented frames as 8-bit RGB pictures: the DAC's 6-bit colours widened, text mode drawn.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pc/pc.h"

namespace glimbor::host {

inline constexpr int kFrameWidth = 320;
inline constexpr int kFrameHeight = 200;
inline constexpr std::size_t kFramePixels = kFrameWidth * kFrameHeight;
inline constexpr std::size_t kFrameRgbBytes = kFramePixels * 3;
using FrameRgb = std::array<std::uint8_t, kFrameRgbBytes>;
// 256 colours of 8-bit red, green, blue.
using Palette8 = std::array<std::uint8_t, 768>;

// The frame as 320 x 200 palette indices with an 8-bit palette: graphics mode through the DAC
// widened, text mode in the sixteen text colours.
struct FrameIndexed {
  std::array<std::uint8_t, kFramePixels> pixels{};
  Palette8 palette{};
};

// A 6-bit DAC component as 8 bits: 0 -> 0, 63 -> 255.
constexpr std::uint8_t widen_component(std::uint8_t c) {
  c &= 0x3F;
  return static_cast<std::uint8_t>((c << 2) | (c >> 4));
}

// The built-in font of the text screen: ch's glyph as five rows of three pixels from the top,
// bit 2 the left column (lower case drawn as capitals).
std::array<std::uint8_t, 5> text_glyph(std::uint8_t ch);
inline constexpr int kGlyphWidth = 3;
inline constexpr int kGlyphHeight = 5;

// The frame as the monitor shows it, 8-bit RGB (a frame in neither mode is black).
void frame_to_rgb(const pc::Frame& frame, FrameRgb& rgb);
// The same picture as indices and a palette.
void frame_to_indexed(const pc::Frame& frame, FrameIndexed& picture);
// Indices through a 6-bit palette (the graphics-mode path of frame_to_rgb).
void indexed_to_rgb(std::span<const std::uint8_t, kFramePixels> pixels,
                    std::span<const std::uint8_t, 768> palette, FrameRgb& rgb);

}  // namespace glimbor::host
