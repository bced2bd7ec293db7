#include "host/common/pacing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace glimbor::host {

namespace {

constexpr double kContentHz = 1e9 / static_cast<double>(kContentPeriod);
// Up to here each frame stays up for two or three refreshes, unevenly enough to see: blending
// is smoother. Beyond, the unevenness is a quarter of a frame or less.
constexpr double kBlendBelowHz = 3 * kContentHz;

std::string hz_text(double hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f Hz", hz);
  return text;
}

// The newest frame whose time is at or before t; frames.end() when none.
std::span<const FrameStamp>::iterator newest_by(std::span<const FrameStamp> frames, pc::Nanos t) {
  const auto after =
      std::upper_bound(frames.begin(), frames.end(), t,
                       [](pc::Nanos time, const FrameStamp& f) { return time < f.time; });
  return after == frames.begin() ? frames.end() : after - 1;
}

// b stands out from both a and c, the same way.
bool is_flash(const FrameStamp& a, const FrameStamp& b, const FrameStamp& c) {
  const int before = b.brightness - a.brightness;
  const int after = b.brightness - c.brightness;
  return std::min(std::abs(before), std::abs(after)) >= kFlashStep && (before > 0) == (after > 0);
}

}  // namespace

PacingChoice choose_pacing(Pacing requested, double refresh_hz, bool variable, bool mode_70) {
  if (requested != Pacing::automatic) return {requested, "as asked"};
  if (mode_70) return {Pacing::exact, "the display runs a 70 Hz mode"};
  if (variable) return {Pacing::exact, "the display has variable refresh"};
  if (refresh_hz <= 0) return {Pacing::vsync, "the display does not tell its refresh rate"};
  const double ratio = refresh_hz / kContentHz;
  const double whole = std::round(ratio);
  if (whole >= 1 && std::abs(ratio - whole) <= kMultipleTolerance * whole) {
    return {Pacing::exact, "the display's " + hz_text(refresh_hz) + " is " +
                               std::to_string(static_cast<int>(whole)) + " x the show's " +
                               hz_text(kContentHz)};
  }
  if (refresh_hz < kBlendBelowHz) {
    return {Pacing::blend, "the display's " + hz_text(refresh_hz) +
                               " is no whole multiple of the show's " + hz_text(kContentHz)};
  }
  return {Pacing::vsync,
          "the display's " + hz_text(refresh_hz) + " shows each frame for three refreshes or more"};
}

Pacer::Pacer(Pacing pacing, pc::Nanos margin)
    : pacing_(pacing == Pacing::automatic ? Pacing::vsync : pacing), margin_(margin) {}

pc::Nanos Pacer::content_time(pc::Nanos t) const {
  const pc::Nanos received = t - kContentPeriod - margin_;
  return pacing_ == Pacing::blend ? received - kContentPeriod : received;
}

void Pacer::count_shown(std::uint64_t newest) {
  if (any_ && newest <= last_) return;
  if (any_) {
    const std::uint64_t oldest = current_.first;
    if (oldest > last_ + 1) dropped_ += oldest - last_ - 1;
    shown_ += newest - std::max(oldest, last_ + 1) + 1;
  } else {
    shown_ += newest - current_.first + 1;
  }
  any_ = true;
  last_ = newest;
}

std::optional<Present> Pacer::at(pc::Nanos t, std::span<const FrameStamp> frames) {
  if (frames.empty()) return std::nullopt;
  const pc::Nanos c = content_time(t);
  auto a = newest_by(frames, c);
  // A late machine: the frame due is not here yet, so the newest that is.
  if (a == frames.end()) a = frames.begin();
  Present p{a->number, a->number, 0};
  if (pacing_ == Pacing::blend && a + 1 != frames.end() && (a + 1)->number == a->number + 1 &&
      c > a->time) {
    const auto& b = *(a + 1);
    const auto weight = static_cast<std::uint32_t>(
        ((c - a->time) * kBlendOne + (b.time - a->time) / 2) / (b.time - a->time));
    if (weight >= kBlendOne) {
      p = {b.number, b.number, 0};
    } else if (weight > 0) {
      p = {a->number, b.number, weight};
    }
  }
  // vsync passes over a frame now and then; a flash of one frame is shown in place of the frame
  // after it (a refresh late, the one after it passed over instead) rather than never.
  if (pacing_ == Pacing::vsync && any_ && p.first == last_ + 2 && a - frames.begin() >= 2 &&
      (a - 2)->number == last_ && is_flash(*(a - 2), *(a - 1), *a)) {
    p = {last_ + 1, last_ + 1, 0};
  }
  if (any_ && p == current_) {
    if (pacing_ != Pacing::exact) ++repeated_;
    return std::nullopt;
  }
  if (any_ && p.second < current_.second) return std::nullopt;  // never back in time
  current_ = p;
  if (p.weight > 0) ++blended_;
  count_shown(p.weight > 0 ? p.second : p.first);
  return p;
}

std::optional<pc::Nanos> Pacer::next_due(std::span<const FrameStamp> frames) const {
  if (frames.empty()) return std::nullopt;
  const auto waiting = std::find_if(frames.begin(), frames.end(), [this](const FrameStamp& f) {
    return !any_ || f.number > last_;
  });
  const pc::Nanos time =
      waiting != frames.end() ? waiting->time : frames.back().time + kContentPeriod;
  return time + kContentPeriod + margin_;
}

}  // namespace glimbor::host
