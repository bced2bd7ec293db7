// The page's picture: the fields the show draws, presented at the display's refreshes with the
// window's pacing (the display's rate measured from the first refreshes), drawn on the canvas.
#include <algorithm>
#include <cstring>

#include "host/common/frame_rgb.h"
#include "host/web/web.h"

namespace glimbor::web {

namespace {
constexpr double kNanosPerSecond = 1e9;
constexpr std::uint32_t kOpaque = 0xFF000000;
// A field is in the page's hands as soon as it is drawn: the show and the page share a thread.
constexpr pc::Nanos kHandOver = 1'000'000;
// Refreshes measured before automatic pacing chooses (about half a second at 60 Hz).
constexpr std::size_t kMeasuredRefreshes = 31;
constexpr pc::Nanos kAssumedRefresh = 16'666'667;
constexpr pc::Nanos kDelaySmoothing = 16;  // presents over which the presentation delay is averaged
// Pixels in the canvas's byte order: red, green, blue, alpha.
constexpr host::FrameMix::Layout kRgba{0, 8, 16, kOpaque};

const char* pacing_word(host::Pacing p) {
  return p == host::Pacing::exact ? "exact" : p == host::Pacing::blend ? "blend" : "vsync";
}

std::uint32_t rgba(const std::uint8_t* rgb) {
  return kOpaque | (std::uint32_t{rgb[2]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[0];
}
}  // namespace

PagePicture::PagePicture(host::Pacing requested)
    : requested_(requested),
      pacer_(requested == host::Pacing::automatic ? host::Pacing::vsync : requested, kHandOver),
      chosen_(requested != host::Pacing::automatic),
      refresh_period_(kAssumedRefresh),
      shown_after_(host::kContentPeriod + kHandOver + kAssumedRefresh) {
  if (chosen_) glimbor_page_pacing(pacing_word(requested), "as asked");
}

const char* PagePicture::pacing() const {
  return pacing_word(pacer_.pacing());
}

void PagePicture::begin_run() {
  run_first_.reset();
  run_scanned_out_ = 0;
  run_first_received_ = frames_.received();
}

void PagePicture::scan_out(const pc::Frame& frame,
                           std::shared_ptr<const host::OverlayLayer> overlay) {
  frames_.receive(frame, std::move(overlay));
  ++scanned_out_;
  if (!run_first_) run_first_ = frame.number;
  ++run_scanned_out_;
  frame_number_ = frame.number;
  frame_time_ = frame.time;
}

// The page cannot be told the display's rate: it is the median interval of the first refreshes.
void PagePicture::choose_pacing(pc::Nanos t) {
  if (refreshes_.size() < kMeasuredRefreshes) refreshes_.push_back(t);
  if (refreshes_.size() < 2) return;
  std::vector<pc::Nanos> intervals;
  for (std::size_t i = 1; i < refreshes_.size(); ++i) {
    intervals.push_back(refreshes_[i] - refreshes_[i - 1]);
  }
  std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
  refresh_period_ = std::max<pc::Nanos>(1, intervals[intervals.size() / 2]);
  if (chosen_ || refreshes_.size() < kMeasuredRefreshes) return;
  const host::PacingChoice choice = host::choose_pacing(
      requested_, kNanosPerSecond / static_cast<double>(refresh_period_), false, false);
  pacer_ = host::Pacer(choice.pacing, kHandOver);
  chosen_ = true;
  glimbor_page_pacing(pacing_word(choice.pacing), choice.reason.c_str());
}

void PagePicture::refresh(pc::Nanos t) {
  choose_pacing(t);
  // Only this run's frames: after a seek the picture before it is never shown again.
  std::vector<host::FramePtr> kept = frames_.snapshot();
  std::erase_if(kept,
                [this](const host::FramePtr& f) { return f->stamp.number < run_first_received_; });
  std::vector<host::FrameStamp> stamps;
  for (const host::FramePtr& f : kept) stamps.push_back(f->stamp);
  const std::optional<host::Present> p = pacer_.at(t, stamps);
  const auto find = [&kept](std::uint64_t number) -> const host::ReceivedFrame* {
    for (const host::FramePtr& f : kept) {
      if (f->stamp.number == number) return f.get();
    }
    return nullptr;
  };
  const host::ReceivedFrame* a = p ? find(p->first) : nullptr;
  if (a != nullptr) {
    draw(*a, p->weight > 0 ? find(p->second) : nullptr, p->weight);
    // What is drawn in this refresh's callback is on the display at the next one.
    const pc::Nanos shown = t + refresh_period_;
    const pc::Nanos content = a->stamp.time + host::kContentPeriod * p->weight / host::kBlendOne;
    shown_after_ += (shown - content - shown_after_) / kDelaySmoothing;
  }
  glimbor_page_presents(static_cast<double>(pacer_.shown()), static_cast<double>(pacer_.dropped()),
                        static_cast<double>(pacer_.blended()),
                        static_cast<double>(pacer_.repeated()),
                        static_cast<double>(shown_after_) / kNanosPerSecond);
}

void PagePicture::show_newest() {
  const std::vector<host::FramePtr> kept = frames_.snapshot();
  if (!kept.empty()) draw(*kept.back(), nullptr, 0);
}

void PagePicture::draw(const host::ReceivedFrame& a, const host::ReceivedFrame* b,
                       std::uint32_t weight) {
  auto* out = reinterpret_cast<std::uint32_t*>(rgba_.data());
  const bool mixed = b != nullptr && weight > 0;
  const host::OverlayLayer* overlay = (mixed ? *b : a).overlay.get();
  if (mixed) mix_.set(a, *b, weight);
  if (mixed && overlay == nullptr) {
    for (int y = 0; y < host::kFrameHeight; ++y) mix_.row(y, kRgba, out + y * host::kFrameWidth);
  } else {
    static host::FrameRgb rgb;  // too large for the stack of a wait
    if (mixed) {
      for (int y = 0; y < host::kFrameHeight; ++y) {
        mix_.row(y, rgb.data() + static_cast<std::size_t>(y) * host::kFrameWidth * 3);
      }
    } else if (a.graphics) {
      host::indexed_to_rgb(a.pixels, a.palette, rgb);
    } else {
      std::copy(a.rgb.begin(), a.rgb.end(), rgb.begin());
    }
    // What is drawn over the picture (the study overlay), after pacing and mixing.
    for (int y = 0; overlay != nullptr && y < host::kFrameHeight; ++y) {
      host::composite_row(*overlay, y,
                          rgb.data() + static_cast<std::size_t>(y) * host::kFrameWidth * 3);
    }
    for (std::size_t i = 0; i < host::kFramePixels; ++i) out[i] = rgba(&rgb[i * 3]);
  }
  const std::uint64_t fields = run_first_ ? frame_number_ - *run_first_ + 1 : 0;
  glimbor_page_draw(rgba_.data(), static_cast<double>(frame_number_),
                    static_cast<double>(frame_time_) / kNanosPerSecond,
                    static_cast<double>(scanned_out_),
                    static_cast<double>(fields > run_scanned_out_ ? fields - run_scanned_out_ : 0));
}

void draw_text_screen(const pc::Frame& frame) {
  host::FrameRgb rgb;
  host::frame_to_rgb(frame, rgb);
  static FrameRgba out;  // too large for the stack of a wait
  for (std::size_t i = 0; i < host::kFramePixels; ++i) {
    const std::uint32_t p = rgba(&rgb[i * 3]);
    std::memcpy(&out[i * 4], &p, sizeof p);
  }
  glimbor_page_draw_screen(out.data());
}

}  // namespace glimbor::web
