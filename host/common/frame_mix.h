// The mix of two frames that blend pacing shows between them: each channel mixed in linear
// light, as the eye adds up the light of two pictures shown in quick turn, so a bright disc
// moving over a dark ground keeps its brightness instead of leaving dark seams.
#pragma once

#include <array>
#include <cstdint>

#include "host/common/received_frames.h"

namespace glimbor::host {

class FrameMix {
 public:
  // b weighs weight/256 (1 ... 255), a the rest.
  void set(const ReceivedFrame& a, const ReceivedFrame& b, std::uint32_t weight);
  // Frame row y of the mix: 320 pixels of red, green, blue.
  void row(int y, std::uint8_t* rgb) const;
  // The same as 32-bit pixels, each channel shifted into place and alpha added.
  struct Layout {
    int red_shift = 16;
    int green_shift = 8;
    int blue_shift = 0;
    std::uint32_t alpha = 0;
  };
  void row(int y, const Layout& layout, std::uint32_t* out) const;

 private:
  using Linear = std::array<std::uint16_t, 256 * 3>;  // a palette's colours in linear light
  struct Palette {
    bool set = false;
    std::array<std::uint8_t, 768> dac{};
    Linear linear{};
    std::array<std::uint8_t, 768> wide{};  // 8-bit components
  };
  template <class Put>
  void mix_row(int y, Put put) const;
  static void linear_palette(const ReceivedFrame& f, Palette& out);
  // A pixel's channels in linear light.
  void linear_pixel(const ReceivedFrame& f, const Linear& palette, std::size_t at,
                    std::uint32_t* out) const;

  const ReceivedFrame* a_ = nullptr;
  const ReceivedFrame* b_ = nullptr;
  std::uint32_t weight_ = 0;
  Palette palette_a_;
  Palette palette_b_;
};

}  // namespace glimbor::host
