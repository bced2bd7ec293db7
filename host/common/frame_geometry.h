// Where a 320 x 200 frame goes in a 4:3 picture of any size.
#pragma once

namespace glimbor::host {

// The rectangle of a 4:3 picture centred in an output of the given size.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
Rect fit_four_by_three(int output_width, int output_height);
// The integer prescale of a 320 x 200 frame for a picture of the given size (at least 1).
int integer_scale(int picture, int frame);

}  // namespace glimbor::host
