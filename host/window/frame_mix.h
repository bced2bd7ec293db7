// The mix of two frames that blend pacing shows between them: each channel mixed in linear
// light, as the eye adds up the light of two pictures shown in quick turn, so a bright disc
// moving over a dark ground keeps its brightness instead of leaving dark seams.
#pragma once

#include <array>
#include <cstdint>

#include "host/window/received_frames.h"

namespace glimbor::host {

class FrameMix {
 public:
  // b weighs weight/256 (1 ... 255), a the rest.
  void set(const ReceivedFrame& a, const ReceivedFrame& b, std::uint32_t weight);
  // Frame row y of the mix: 320 pixels of red, green, blue.
  void row(int y, std::uint8_t* rgb) const;

 private:
  using Linear = std::array<std::uint16_t, 256 * 3>;  // a palette's colours in linear light
  struct Palette {
    bool set = false;
    std::array<std::uint8_t, 768> dac{};
    Linear linear{};
  };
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
