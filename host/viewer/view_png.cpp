// glimbor-view without a display: the machine in virtual time, one presented frame as PNG.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hal/hal.h"
#include "host/common/atomic_output.h"
#include "host/common/frame_geometry.h"
#include "host/common/png_writer.h"
#include "host/viewer/view_scene.h"
#include "host/viewer/viewer.h"

namespace glimbor::host {
namespace {

constexpr int kPngWidth = 960;  // 4:3 pictures are 960 x 720

}  // namespace

// Frame pixels are not square on a 4:3 screen: at width 960 the 320 columns grow by 3 but the 200
// rows by 3.6. Each output row and column gets its two source positions and a weight once, and the
// pixel loop then only blends.
std::vector<std::uint8_t> four_by_three(const FrameRgb& rgb, int width) {
  const int height = width * 3 / 4;
  // The nearest-neighbour prescale, then a linear filter down to the size.
  const int sx = integer_scale(width, kFrameWidth);
  const int sy = integer_scale(height, kFrameHeight);
  const int big_w = kFrameWidth * sx;
  const int big_h = kFrameHeight * sy;
  struct Tap {
    int a, b;  // frame columns or rows
    double weight_b;
  };
  auto taps = [](int out, int big, int scale) {
    std::vector<Tap> t(static_cast<std::size_t>(out));
    for (int o = 0; o < out; ++o) {
      // Pixel centres are matched, hence the halves. With 200 rows prescaled by 4 to 800 and 720
      // wanted, output row 3 lies at 3.5 * 800 / 720 - 0.5, about 3.39. The clamp keeps both
      // neighbours inside the picture.
      const double p = std::clamp((o + 0.5) * big / out - 0.5, 0.0, big - 1.0);
      const int p0 = static_cast<int>(p);
      const int p1 = std::min(p0 + 1, big - 1);
      // Dividing by the scale leads back to frame pixels: prescaled rows 3 and 4 are frame rows 0
      // and 1, blended with weight 0.39. Neighbours within one frame pixel give the same index
      // twice, so only its borders are softened.
      t[static_cast<std::size_t>(o)] = Tap{p0 / scale, p1 / scale, p - p0};
    }
    return t;
  };
  const std::vector<Tap> cols = taps(width, big_w, sx);
  const std::vector<Tap> rows = taps(height, big_h, sy);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 3);
  auto at = [&rgb](int x, int y, int c) {
    return static_cast<double>(rgb[static_cast<std::size_t>((y * kFrameWidth + x) * 3 + c)]);
  };
  std::size_t k = 0;
  for (const Tap& r : rows) {
    for (const Tap& col : cols) {
      for (int c = 0; c < 3; ++c) {
        const double top =
            at(col.a, r.a, c) * (1 - col.weight_b) + at(col.b, r.a, c) * col.weight_b;
        const double bottom =
            at(col.a, r.b, c) * (1 - col.weight_b) + at(col.b, r.b, c) * col.weight_b;
        // The weights add up to 1, so the rounded value stays within 0 to 255 and fits the byte.
        out[k++] =
            static_cast<std::uint8_t>(std::lround(top * (1 - r.weight_b) + bottom * r.weight_b));
      }
    }
  }
  return out;
}

int run_view_png(const ViewOptions& options) {
  pc::Machine machine(pc::TimeKind::virtual_);
  install_machine(&machine);
  set_video_mode(pc::kModeGraphics320x200);
  int status = 0;
  {
    // The scene lives in its own block so that its destructor releases the world while the machine
    // is still installed.
    ViewScene scene;
    // Set before loading, since load applies the reversal to the faces once they are read.
    scene.set_winding_reversed(!options.file_winding);
    if (options.png == kStandardOutput) scene.set_messages(stderr);  // the picture goes there
    ViewInput input;
    std::string error;
    if (!read_view_input(options.file, input, error) ||
        !scene.load(input, static_cast<std::uint8_t>(options.mode), error)) {
      std::fprintf(stderr, "glimbor-view: %s\n", error.c_str());
      status = 1;
    } else {
      FrameRgb rgb{};
      machine.set_display([&rgb](const pc::Frame& frame) { frame_to_rgb(frame, rgb); });
      // The bound is inclusive, so --frames 0 still presents one picture. An image was drawn by
      // load, and its frame call does nothing.
      for (std::uint32_t i = 0; i <= options.frames; ++i) {
        scene.frame();
        wait_retrace();
      }
      // The callback refers to rgb, which ends with this block, so it is detached first.
      machine.set_display(nullptr);
      const bool written = options.raw
                               ? write_png(options.png, rgb, kFrameWidth, kFrameHeight, error)
                               : write_png(options.png, four_by_three(rgb, kPngWidth), kPngWidth,
                                           kPngWidth * 3 / 4, error);
      if (!written) {
        std::fprintf(stderr, "glimbor-view: %s\n", error.c_str());
        status = 1;
      }
    }
  }
  // The machine is a local object and must be uninstalled before it goes away on return.
  install_machine(nullptr);
  return status;
}

}  // namespace glimbor::host
