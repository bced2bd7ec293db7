/*
 * Gathers the timing figures of a run and formats them as a text report. Each present adds its
 * interval to running sums, so the mean and spread come out at the end without storing the
 * intervals. The two free functions read the process's age and processor time from the system,
 * while the pacer's counts and the latencies are handed to report() by its caller.
 */
#include "host/window/present_stats.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace glimbor::host {

namespace {
const char* pacing_name(Pacing p) {
  switch (p) {
    case Pacing::exact:
      return "exact";
    case Pacing::vsync:
      return "vsync";
    case Pacing::blend:
      return "blend";
    case Pacing::automatic:
      break;
  }
  return "auto";
}

// Field 22 of /proc/self/stat: when the process started, in clock ticks since boot.
constexpr int kStartTimeField = 22;
}  // namespace

double seconds_since_process_start() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name (field 2) is in parentheses and may hold spaces: count after it.
  const auto close = text.rfind(')');
  // Here and below, 0 stands for a start time that could not be read.
  if (close == std::string::npos) return 0;
  // Skips the parenthesis and the space after it, so the first word read is field 3.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Reads away fields 3 to 21, which leaves field 22 as the next one.
  for (int i = 3; i < kStartTimeField && fields >> field; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return 0;
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  const double now = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) * 1e-9;
  // Both times count from boot. At 100 ticks a second, 12345 ticks mean a start 123.45 s after
  // boot.
  return now - static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void PresentStats::presented(double t) {
  ++presents_;
  // The first present has nothing to be measured from, so n presents give n - 1 intervals.
  if (last_) {
    const double interval = t - *last_;
    sum_ += interval;
    sum_squares_ += interval * interval;
    largest_ = std::max(largest_, interval);
  }
  last_ = t;
}

void PresentStats::first_picture(double seconds_since_start) {
  // Later calls change nothing: the first time given is kept.
  if (!first_picture_) first_picture_ = seconds_since_start;
}

std::string PresentStats::report(const PacingChoice& choice, const Pacer& pacer,
                                 double wall_seconds, double cpu_seconds, double shown_after,
                                 double sound_latency, const char* sound_source,
                                 std::uint64_t fell_behind) const {
  const double intervals = presents_ > 1 ? static_cast<double>(presents_ - 1) : 0;
  const double mean = intervals > 0 ? sum_ / intervals : 0;
  // The standard deviation, as the root of the mean square less the squared mean. Intervals of 10
  // and 20 ms give 250 - 225 = 25, a spread of 5 ms. Rounding can push the difference just below
  // zero, which the max keeps away from the root.
  const double spread =
      intervals > 0 ? std::sqrt(std::max(0.0, sum_squares_ / intervals - mean * mean)) : 0;
  char clock[96] = "clock: kept a virtual run's time throughout";
  if (fell_behind > 0) {
    std::snprintf(clock, sizeof clock, "clock: fell behind the wall clock %llu times",
                  static_cast<unsigned long long>(fell_behind));
  }
  char text[768];
  // Times are kept in seconds and scaled to milliseconds here. A run without a first picture
  // reports 0 ms for it, and a wall time of 0 gives 0 % instead of a division by zero.
  std::snprintf(
      text, sizeof text,
      "pacing: %s (%s)\n"
      "presents: %llu, interval mean %.2f ms, spread %.2f ms, largest %.2f ms\n"
      "frames: shown %llu, dropped %llu, repeated %llu, blended %llu\n"
      "first picture: %.0f ms after the start\n"
      "pictures seen %.1f ms after their field starts, sound heard %.1f ms after it is mixed "
      "(%s)\n"
      "%s\n"
      "processor: %.2f s over %.2f s, %.1f %% of a core\n",
      pacing_name(choice.pacing), choice.reason.c_str(), static_cast<unsigned long long>(presents_),
      mean * 1e3, spread * 1e3, largest_ * 1e3, static_cast<unsigned long long>(pacer.shown()),
      static_cast<unsigned long long>(pacer.dropped()),
      static_cast<unsigned long long>(pacer.repeated()),
      static_cast<unsigned long long>(pacer.blended()), first_picture_.value_or(0) * 1e3,
      shown_after * 1e3, sound_latency * 1e3, sound_source, clock, cpu_seconds, wall_seconds,
      wall_seconds > 0 ? 100 * cpu_seconds / wall_seconds : 0.0);
  return text;
}

}  // namespace glimbor::host
