// The sRGB curve between 8-bit display values (as fractions 0 ... 1) and linear light.
#pragma once

#include <cmath>

namespace glimbor::host {

inline double srgb_to_linear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
inline double linear_to_srgb(double l) {
  return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
}

}  // namespace glimbor::host
