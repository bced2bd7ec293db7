/*
 * Blends two received frames in linear light and delivers the result one row at a time as 8-bit
 * sRGB. set() chooses the pair and the weight of the second frame, and brings the cached linear
 * palettes up to date; it has to come before row(). The frames are kept by pointer, so both must
 * stay alive and unchanged while rows are read. Both forms of row() share mix_row() and differ
 * only in how they store a pixel.
 */
#include "host/common/frame_mix.h"

#include <cmath>

#include "host/common/srgb.h"

namespace glimbor::host {

namespace {
constexpr int kLinearBits = 12;  // linear light in 0 ... 4095
constexpr int kLinearMax = (1 << kLinearBits) - 1;

struct Tables {
  std::array<std::uint16_t, 256> to_linear{};
  std::array<std::uint8_t, kLinearMax + 1> to_srgb{};
  Tables() {
    for (int c = 0; c < 256; ++c) {
      to_linear[static_cast<std::size_t>(c)] =
          static_cast<std::uint16_t>(std::lround(srgb_to_linear(c / 255.0) * kLinearMax));
    }
    for (int l = 0; l <= kLinearMax; ++l) {
      to_srgb[static_cast<std::size_t>(l)] =
          static_cast<std::uint8_t>(std::lround(linear_to_srgb(l / double{kLinearMax}) * 255));
    }
  }
};

// Built on the first call and shared by every FrameMix afterwards.
const Tables& tables() {
  static const Tables t;
  return t;
}
}  // namespace

void FrameMix::linear_palette(const ReceivedFrame& f, Palette& out) {
  // Converting a palette is skipped while it equals the cached one; the set flag keeps a first
  // palette that happens to match the initial dac from being taken as already converted. A frame
  // without graphics leaves the cache alone.
  if (!f.graphics || (out.set && out.dac == f.palette)) return;
  out.set = true;
  out.dac = f.palette;
  for (std::size_t i = 0; i < out.linear.size(); ++i) {
    out.wide[i] = widen_component(f.palette[i]);
    out.linear[i] = tables().to_linear[out.wide[i]];
  }
}

void FrameMix::set(const ReceivedFrame& a, const ReceivedFrame& b, std::uint32_t weight) {
  linear_palette(a, palette_a_);
  linear_palette(b, palette_b_);
  a_ = &a;
  b_ = &b;
  weight_ = weight;
}

void FrameMix::linear_pixel(const ReceivedFrame& f, const Linear& palette, std::size_t at,
                            std::uint32_t* out) const {
  if (f.graphics) {
    // Palette components lie in threes, so pixel value 5 reads entries 15, 16 and 17.
    const std::size_t entry = std::size_t{f.pixels[at]} * 3;
    for (std::size_t c = 0; c < 3; ++c) out[c] = palette[entry + c];
  } else {
    for (std::size_t c = 0; c < 3; ++c) out[c] = tables().to_linear[f.rgb[at * 3 + c]];
  }
}

// put(x, red, green, blue) for each pixel of row y.
template <class Put>
void FrameMix::mix_row(int y, Put put) const {
  const Tables& t = tables();
  const std::uint32_t keep = kBlendOne - weight_;
  const std::size_t first = static_cast<std::size_t>(y) * kFrameWidth;
  const auto mix = [&](std::size_t x, const std::uint32_t* a, const std::uint32_t* b) {
    const auto channel = [&](std::size_t c) {
      // The two weights add up to kBlendOne, so the result stays within the table; a weight above
      // kBlendOne would wrap keep around. Adding half rounds to nearest: at equal weights, 1000
      // and 3001 give 2001.
      return t.to_srgb[(a[c] * keep + b[c] * weight_ + kBlendOne / 2) / kBlendOne];
    };
    put(x, channel(0), channel(1), channel(2));
  };
  if (a_->graphics && b_->graphics) {
    // Where both frames show the same colour (much of the picture) there is nothing to mix.
    const bool same_palette = palette_a_.dac == palette_b_.dac;
    const std::uint8_t* pa = a_->pixels.data() + first;
    const std::uint8_t* pb = b_->pixels.data() + first;
    for (std::size_t x = 0; x < kFrameWidth; ++x) {
      const std::size_t ea = std::size_t{pa[x]} * 3;
      const std::size_t eb = std::size_t{pb[x]} * 3;
      // The widened components go out directly, without the trip through linear light and its
      // rounding.
      if (same_palette && ea == eb) {
        put(x, palette_a_.wide[ea], palette_a_.wide[ea + 1], palette_a_.wide[ea + 2]);
        continue;
      }
      const std::uint32_t a[3] = {palette_a_.linear[ea], palette_a_.linear[ea + 1],
                                  palette_a_.linear[ea + 2]};
      const std::uint32_t b[3] = {palette_b_.linear[eb], palette_b_.linear[eb + 1],
                                  palette_b_.linear[eb + 2]};
      mix(x, a, b);
    }
    return;
  }
  for (std::size_t x = 0; x < kFrameWidth; ++x) {
    std::uint32_t a[3];
    std::uint32_t b[3];
    // At least one frame here carries RGB; linear_pixel() ignores the palette for it, so an
    // outdated cache does no harm.
    linear_pixel(*a_, palette_a_.linear, first + x, a);
    linear_pixel(*b_, palette_b_.linear, first + x, b);
    mix(x, a, b);
  }
}

void FrameMix::row(int y, std::uint8_t* rgb) const {
  mix_row(y, [rgb](std::size_t x, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    rgb[x * 3] = r;
    rgb[x * 3 + 1] = g;
    rgb[x * 3 + 2] = b;
  });
}

void FrameMix::row(int y, const Layout& layout, std::uint32_t* out) const {
  mix_row(y, [&](std::size_t x, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Alpha is merged unshifted and must already sit in its final bits. With shifts 16, 8 and 0,
    // the components 0x12, 0x34 and 0x56 give 0x123456 before alpha.
    out[x] = (std::uint32_t{r} << layout.red_shift) | (std::uint32_t{g} << layout.green_shift) |
             (std::uint32_t{b} << layout.blue_shift) | layout.alpha;
  });
}

}  // namespace glimbor::host
