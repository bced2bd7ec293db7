// The figures the show's module must have: the scenes follow its order positions and rows, and
// the player's offsets into the image are fixed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/modgen/module_image.h"

namespace glimbor::modgen {

struct SampleShape {
  int instrument;
  int length;
  int volume;
  bool loop;
  int loop_start;
  int loop_end;
};

inline constexpr std::size_t kShowImageBytes = 19318;
inline constexpr std::array<std::size_t, 5> kShowPackedLengths = {313, 323, 233, 306, 211};
inline constexpr std::array<std::uint8_t, 18> kShowOrder = {4, 4, 2, 2, 0, 0, 1, 1, 2,
                                                            2, 0, 0, 1, 1, 3, 3, 3, 3};
inline constexpr std::array<std::int8_t, 4> kShowPanning = {-64, 64, 64, -64};
inline constexpr std::array<SampleShape, 5> kShowSamples = {{
    {2, 3734, 44, false, 0, 0},
    {3, 1782, 64, false, 0, 0},
    {4, 3400, 51, false, 0, 0},
    {6, 2840, 64, false, 0, 0},
    {7, 4028, 59, true, 40, 4028},
}};
inline constexpr const char* kShowSongName = "Intro";

// Every way the song and instruments differ from the show's figures, one message each.
std::vector<std::string> shape_problems(const Song& song,
                                        const std::vector<Instrument>& instruments,
                                        const ModuleImage& image);

}  // namespace glimbor::modgen
