// The data the program carries: generated from the readable sources beside this file by the
// generators in tools/ (the font image, the module image) or written as tables (the cube).
#pragma once

#include <array>
#include <cstdint>

namespace glimbor::assets {

// 320 x 154 glyph sheet: 0xFF on glyph pixels, 0x00 elsewhere.
inline constexpr int kFontWidth = 320;
inline constexpr int kFontHeight = 154;
extern const std::array<std::uint8_t, kFontWidth * kFontHeight> FontImage;

// The stored music module image: pointers meaningless, samples delta-coded.
inline constexpr std::size_t kStoredModuleBytes = 19318;
extern const std::array<std::uint8_t, kStoredModuleBytes> StoredModuleImage;

// The cube of the cube scene: 8 vertices (x, y, z) and 12 faces (a, b, c).
extern const std::array<std::array<std::int16_t, 3>, 8> CubeVertices;
extern const std::array<std::array<std::int16_t, 3>, 12> CubeFaces;

}  // namespace glimbor::assets
