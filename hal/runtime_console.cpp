// The console library's cursor position: 1-based within the full 80 x 25 text window.
#include "hal/hal.h"

namespace glimbor {

namespace {

constexpr std::uint8_t kDisplayPage0 = 0;
constexpr std::uint8_t kWindowColumns = 80;
constexpr std::uint8_t kWindowRows = 25;

}  // namespace

std::uint8_t where_x() {
  return static_cast<std::uint8_t>(machine().cursor_column() + 1);
}

std::uint8_t where_y() {
  return static_cast<std::uint8_t>(machine().cursor_row() + 1);
}

void goto_xy(std::uint8_t column, std::uint8_t row) {
  // Outside the window the console library leaves the cursor where it is.
  if (column < 1 || column > kWindowColumns || row < 1 || row > kWindowRows) return;
  machine().bios_set_cursor(kDisplayPage0, static_cast<std::uint8_t>(row - 1),
                            static_cast<std::uint8_t>(column - 1));
}

}  // namespace glimbor
