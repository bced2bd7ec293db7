// The six palette ramps: neighbouring indices hold neighbouring colours, so that the feedback
// effects' averaging decays along the ramp. The stepped ramps carry signed 8-bit components
// from one index to the next.
#include "raster/raster.h"
#include "scenes/scenes.h"

namespace glimbor {

namespace {

constexpr int kEntries = 256;

struct Rgb {
  std::int8_t r = 0;
  std::int8_t g = 0;
  std::int8_t b = 0;
};

void store_shadow(int i, int r, int g, int b) {
  PaletteShadow[3 * i] = static_cast<std::uint8_t>(r);
  PaletteShadow[3 * i + 1] = static_cast<std::uint8_t>(g);
  PaletteShadow[3 * i + 2] = static_cast<std::uint8_t>(b);
}

void send(int i, int r, int g, int b) {
  set_dac_entry(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(r),
                static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
}

std::int8_t step(std::int8_t v, int by) {
  return static_cast<std::int8_t>(v + by);
}

// Lowered by one unless already 0.
std::int8_t toward_zero(std::int8_t v) {
  return v != 0 ? step(v, -1) : v;
}

// Black, up through the first component, the second joining it from 101 to 149, then every
// component falling back to black from 151, each held at 0.
void two_component_ramp(bool shadow, std::int8_t Rgb::*first, std::int8_t Rgb::*second) {
  Rgb c;
  for (int i = 0; i < kEntries; ++i) {
    if (i / 2 < 60) c.*first = static_cast<std::int8_t>(i / 2);
    if (i > 100 && i < 150) c.*second = step(c.*second, 1);
    if (i > 150) {
      c.b = toward_zero(c.b);
      c.r = toward_zero(c.r);
      c.g = toward_zero(c.g);
    }
    if (shadow) store_shadow(i, c.r, c.g, c.b);
    send(i, c.r, c.g, c.b);
  }
}

}  // namespace

void set_ramp_green_cyan() {
  two_component_ramp(true, &Rgb::g, &Rgb::b);
}

// Sent to the DAC only.
void set_ramp_blue_cyan() {
  two_component_ramp(false, &Rgb::b, &Rgb::g);
}

void set_ramp_blue_green() {
  Rgb c;
  for (int i = 0; i < kEntries; ++i) {
    if (i <= 119) c.b = static_cast<std::int8_t>(i / 2);
    if (i > 90 && i < 150 && c.g < 60) c.g = step(c.g, 2);
    if (i > 150) c.g = step(c.g, -1);  // no floor: negative from 211 on
    store_shadow(i, 0, c.g, c.b);
    send(i, 0, c.g, c.b);
  }
}

// Light blue to near white, then greys on the DAC while the shadow keeps the running colour.
void set_ramp_sky() {
  constexpr int kGreysFrom = 150;
  Rgb c{0, 40, 60};
  for (int i = 0; i < kEntries; ++i) {
    if (i <= 119) c.r = static_cast<std::int8_t>(i / 2);
    if (i > 90 && i < 150 && c.g < 60) c.g = step(c.g, 2);
    if (i > 150) c.g = step(c.g, -1);
    store_shadow(i, c.r, c.g, c.b);
    if (i < kGreysFrom) {
      send(i, c.r, c.g, 60);
    } else {
      const auto v = static_cast<std::int16_t>(60 - 2 * (i - kGreysFrom));
      send(i, v, v, v);
    }
  }
  send(255, 0, 10, 50);  // the words' dark blue; the shadow keeps its entry 255
}

void set_ramp_steel() {
  for (int i = 0; i < kEntries; ++i) {
    store_shadow(i, i / 2, i / 2, i);
    send(i, i / 2, i / 2, i);
  }
}

void set_ramp_banded() {
  for (int i = 0; i < kEntries; ++i) {
    store_shadow(i, i / 2, 2 * i, i);
    send(i, i / 2, 2 * i, i);
  }
}

}  // namespace glimbor
