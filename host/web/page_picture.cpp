// The page's picture: each scanned-out frame as the monitor shows it, drawn at the display's
// refreshes (the newest frame scanned out since the previous refresh).
#include "host/common/frame_rgb.h"
#include "host/web/web.h"

namespace glimbor::web {

namespace {
constexpr double kNanosPerSecond = 1e9;
constexpr std::uint8_t kOpaque = 0xFF;
}  // namespace

void PagePicture::scan_out(const pc::Frame& frame) {
  host::FrameRgb rgb;
  host::frame_to_rgb(frame, rgb);
  for (std::size_t i = 0; i < host::kFramePixels; ++i) {
    rgba_[i * 4] = rgb[i * 3];
    rgba_[i * 4 + 1] = rgb[i * 3 + 1];
    rgba_[i * 4 + 2] = rgb[i * 3 + 2];
    rgba_[i * 4 + 3] = kOpaque;
  }
  number_ = frame.number;
  time_ = frame.time;
  ++scanned_out_;
  fresh_ = true;
}

void PagePicture::refresh() {
  if (!fresh_) return;
  fresh_ = false;
  glimbor_page_draw(rgba_.data(), static_cast<double>(number_),
                    static_cast<double>(time_) / kNanosPerSecond,
                    static_cast<double>(scanned_out_));
}

}  // namespace glimbor::web
