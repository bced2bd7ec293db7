// The picture as a VGA monitor showed it: the 200 rows scanned twice into 400 beam lines, each
// beam as wide as its brightness makes it, soft across, on a phosphor mask where the picture is
// large enough for one. Computed on the processor; the shader beside it draws the same picture
// on a graphics card.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/common/frame_rgb.h"

namespace glimbor::host {

// The looks the window, the page and recordings offer.
enum class Look {
  sharp,      // square pixels, sharp edges
  vga,        // the monitor's beam lines and mask
  automatic,  // vga where the picture is tall enough to draw 400 lines well, sharp below
};

// The monitor's few parameters. Lengths are in units of the picture itself (line pitches,
// frame pixels, triads), never in screen pixels, so the look is the same at every size.
namespace monitor {
// A VGA card scans each of the 200 rows twice: 400 beam lines down the picture.
inline constexpr int kLines = 2 * kFrameHeight;
// The beam's profile down the picture is a raised cosine, cos^2(pi d / 2w) for |d| < w, with
// its half-width w in line pitches. A black beam is thin (the gap between two lines stays
// dark); a full-white one blooms to almost two pitches, so its neighbours' light nearly closes
// the gap. The width grows linearly with the beam's current, that is with the light.
inline constexpr double kBeamHalfWidthDark = 0.45;
inline constexpr double kBeamHalfWidthBright = 0.90;
// Across, the video amplifier's bandwidth smears the drive signal (which the tube turns into
// light by the display's gamma, so the smear acts on gamma-encoded levels) by a raised cosine
// of this half-width in frame pixels.
inline constexpr double kBeamHalfWidthAcross = 0.35;
// Each beam keeps the light of its frame pixel: its profile is normalised to the line pitch,
// so a thin beam is brighter at its centre (the monitor's brightness was turned up to make up
// for the gaps) and the picture's mean light stays that of the sharp look, but for the tops
// of bright beams that no phosphor can exceed.
//
// The phosphor mask: stripes of red, green and blue, this many triads across the picture (a
// 14-inch monitor of 0.28 mm pitch), each channel passing through its own third. Each channel
// is scaled by 1 + depth cos(...) around its stripe's centre, which averages 1 over a triad
// (but where the light is already full: the depth keeps white within 7 % of the sharp look).
inline constexpr double kMaskTriads = 850;
inline constexpr double kMaskDepth = 0.2;
// The mask's gain acts on light; on gamma-encoded levels it is applied as this root of it.
inline constexpr double kDisplayGamma = 2.2;
// Drawn only with at least this many screen pixels a triad; below that the stripes cannot be
// resolved and would only beat with the screen's pixels.
inline constexpr double kMaskMinPixelsPerTriad = 3.0;
// The automatic look draws the lines from this many screen pixels a line on.
inline constexpr double kAutoMinPixelsPerLine = 2.5;
}  // namespace monitor

// The look a picture of this height shows (automatic resolved; never Look::automatic).
Look resolve_look(Look look, int picture_height);
// Whether a picture this wide shows the phosphor mask.
bool mask_shown(int picture_width);
// "sharp", "vga", "auto", and back (anything else: sharp).
const char* look_name(Look look);
Look parse_look(const std::string& name);
// sharp, vga, auto, sharp, ...: the L key's order.
Look next_look(Look look);

// The vga look of frames at one picture size. Pixels are four 8-bit channels in the layout
// given (red, green and blue at their shifts; the alpha bits set in every output pixel).
class MonitorLook {
 public:
  struct Layout {
    int red_shift = 16;
    int green_shift = 8;
    int blue_shift = 0;
    std::uint32_t alpha = 0;
    bool operator==(const Layout&) const = default;
  };
  void configure(int width, int height, const Layout& layout);
  const Layout& layout() const { return layout_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Frame row y as 320 pixels in the layout (valid until the next call).
  using RowSource = std::function<const std::uint32_t*(int y)>;
  struct OutputRows {
    int first;
    int end;
  };
  // Draws the output rows the changed frame rows (changed[y]) reach, height rows of width
  // pixels, pitch pixels apart; written: the runs of output rows drawn, [first, end).
  void draw(const RowSource& row, std::span<const bool, kFrameHeight> changed, std::uint32_t* out,
            std::size_t pitch, std::vector<OutputRows>& written);
  // The whole picture of 320 x 200 pixels in the layout.
  void draw(std::span<const std::uint32_t, kFramePixels> frame, std::uint32_t* out,
            std::size_t pitch);

 private:
  // The light a frame row gives an output row, for the frame pixel's light c (0 ... 1):
  // c (k1 + c (k2 + c (k3 + c k4))), fitted at configure time to the beam's profile integrated
  // over the output row.
  struct RowTerm {
    int frame_row;
    std::array<float, 4> k;
  };
  struct OutputRow {
    std::uint32_t first_term;
    std::uint32_t terms;
  };
  void decode_row(const std::uint32_t* pixels, int y);

  int width_ = 0;
  int height_ = 0;
  Layout layout_;
  bool mask_ = false;
  // Across: output column x takes frame columns first[x] ... first[x] + 2 by these weights.
  std::vector<std::int32_t> first_column_;
  std::array<std::vector<float>, 3> column_weights_;
  std::vector<std::int32_t> column_base_;  // of each eight columns
  bool two_taps_ = false;                  // no column takes from a third
  std::vector<std::int16_t> blend_;        // ... and then its weights for the vector form
  // The mask's red, green and blue gain of each column, on levels.
  std::array<std::vector<float>, 3> mask_gain_;
  std::vector<RowTerm> terms_;
  std::vector<OutputRow> rows_;
  // Each frame row in linear light: three planes (red, green, blue) of 320.
  std::vector<float> linear_;
  std::vector<float> levels_;  // an output row down, at the frame's columns
};

}  // namespace glimbor::host
