// The feedback effect's geometry: for every destination pixel of rows 0-100, the index of the
// pixel one sixteenth of the way toward the screen centre, with the direction quantised.
#include <cmath>
#include <cstdint>

#include "scenes/scenes.h"

namespace glimbor {

namespace {

constexpr int kCentreX = 160;
constexpr int kCentreY = 100;
constexpr int kMapRows = 101;
constexpr int kRowPixels = 320;
constexpr double kPi = 3.14159265358979323846;

std::uint16_t source_index(double sx, double sy) {
  const auto column = static_cast<std::int32_t>(sx);
  const auto row = static_cast<std::int32_t>(sy);
  return static_cast<std::uint16_t>(column + kRowPixels * row);
}

}  // namespace

void build_distortion_map() {
  for (int y = 0; y < kMapRows; ++y) {
    for (int x = 0; x < kCentreX; ++x) {
      const std::int32_t dx = kCentreX - x;
      const std::int32_t dy = kCentreY - y;
      const double r = std::sqrt(static_cast<double>(dx * dx + dy * dy));
      // The quotient is an integer on purpose: the angle takes only atan(0), atan(1), ...
      const double a = std::atan(static_cast<double>(dy / dx));
      const double ex = 0.5 * (std::cos(a) * r / 8.0);
      const double ey = 0.5 * (std::sin(a) * r / 8.0);
      DistortionMap[kRowPixels * y + x] = source_index(x + ex, y + ey);
      // The right half starts from 320 - x, so where ex' is whole its source lies one column
      // right of the mirror image.
      const double b = kPi - a;
      const double exr = 0.5 * (std::cos(b) * r / 8.0);
      const double eyr = 0.5 * (std::sin(b) * r / 8.0);
      DistortionMap[kRowPixels * y + (kRowPixels - 1 - x)] =
          source_index((kRowPixels - x) + exr, y + eyr);
    }
  }
}

}  // namespace glimbor
