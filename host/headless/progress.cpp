// The progress line: how much of the show has run and how long the rest will take.
#include "host/headless/progress.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "pc/pc.h"

namespace glimbor::host {

namespace {
// The whole show's length in show seconds: the scenes follow the music, which the silent
// device plays faster (its timer follows the scenes' update rates).
constexpr double kWholeShowSeconds = 195.9;
constexpr double kWholeShowSecondsSilent = 118.3;
// Where each step of the scene sequence starts (a whole run's summary, rounded to 10 ms).
constexpr std::array<double, 7> kStepStarts = {0, 23.53, 66.36, 122.89, 154.95, 155.81, 195.02};
constexpr std::array<double, 7> kStepStartsSilent = {0, 23.54, 37.84, 56.70, 80.03, 80.89, 117.41};
constexpr int kBarWidth = 30;
constexpr double kSecondsPerMinute = 60;
constexpr double kNanosPerSecond = 1e9;

std::string duration(double seconds) {
  char text[32];
  if (seconds < kSecondsPerMinute) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else {
    const auto whole = static_cast<long long>(seconds);
    std::snprintf(text, sizeof text, "%lld:%02lld min", whole / 60, whole % 60);
  }
  return text;
}
}  // namespace

double step_start_seconds(std::size_t step, bool silent) {
  const auto& starts = silent ? kStepStartsSilent : kStepStarts;
  return starts.at(std::min(step, starts.size() - 1));
}

ShowSpan expected_span(const Options& options) {
  const bool silent = options.no_sound;
  const auto seconds_at = [silent](const ShowPoint& p) {
    return p.step ? step_start_seconds(*p.step, silent)
                  : static_cast<double>(p.time) / kNanosPerSecond;
  };
  ShowSpan span;
  span.to = silent ? kWholeShowSecondsSilent : kWholeShowSeconds;
  if (options.start) span.from = std::min(seconds_at(*options.start), span.to);
  if (options.until) span.to = std::min(span.to, seconds_at(*options.until));
  if (options.max_seconds) span.to = std::min(span.to, *options.max_seconds);
  if (options.escape_at) {
    const double refresh_seconds =
        static_cast<double>(pc::kDotsPerRefresh) / static_cast<double>(pc::kDotClockHz);
    span.to = std::min(span.to, static_cast<double>(*options.escape_at) * refresh_seconds);
  }
  span.to = std::max(span.to, span.from);
  return span;
}

std::string progress_line(double show_seconds, double expected_seconds, double wall_seconds) {
  const double done =
      expected_seconds > 0 ? std::clamp(show_seconds / expected_seconds, 0.0, 1.0) : 1.0;
  const int filled = static_cast<int>(done * kBarWidth);
  const double speed = wall_seconds > 0 ? show_seconds / wall_seconds : 0;
  const double show_left = std::max(0.0, expected_seconds - show_seconds);
  const std::string left = speed > 0 ? duration(show_left / speed) : "?";
  char text[160];
  std::snprintf(text, sizeof text, "\r[%s%s] %6.1f / %.1f s of show, %s left, %.1fx\033[K",
                std::string(static_cast<std::size_t>(filled), '#').c_str(),
                std::string(static_cast<std::size_t>(kBarWidth - filled), '.').c_str(),
                show_seconds, expected_seconds, left.c_str(), speed);
  return text;
}

}  // namespace glimbor::host
