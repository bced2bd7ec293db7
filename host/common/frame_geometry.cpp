// A frame's place in a 4:3 picture (centred) and its integer prescale.
#include "host/common/frame_geometry.h"

#include <algorithm>

namespace glimbor::host {
namespace {
constexpr int kMaxIntegerScale = 12;
}  // namespace

Rect fit_four_by_three(int output_width, int output_height) {
  Rect r;
  // The widest 4:3 rectangle that fits.
  if (output_width * 3 <= output_height * 4) {
    r.width = output_width;
    r.height = output_width * 3 / 4;
  } else {
    r.height = output_height;
    r.width = output_height * 4 / 3;
  }
  r.x = (output_width - r.width) / 2;
  r.y = (output_height - r.height) / 2;
  return r;
}

int integer_scale(int picture, int frame) {
  return std::clamp((picture + frame - 1) / frame, 1, kMaxIntegerScale);
}

}  // namespace glimbor::host
