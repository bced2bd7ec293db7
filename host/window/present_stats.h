// What --stats reports at the end of a window run: the intervals between presents, the frames
// shown, dropped, repeated and blended, the time from the process's start to the first picture
// and the processor time over the wall time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/common/pacing.h"

namespace glimbor::host {

// Seconds since the process started (the kernel's record of it, to its clock tick).
double seconds_since_process_start();
// Processor time (user and system) the process has used, in seconds.
double process_cpu_seconds();

class PresentStats {
 public:
  // A present that has just been made, at t (steady-clock seconds).
  void presented(double t);
  void first_picture(double seconds_since_start);
  // The report: the pacing chosen, the presents' intervals, the pacer's counts, start-up and
  // the processor's share.
  // shown_after: from a field's start to its picture on the display; sound_latency: from the
  // music being mixed to it being heard (both seconds), sound_source: where that figure comes
  // from; fell_behind: how often the show's clock gave up a virtual run's time.
  std::string report(const PacingChoice& choice, const Pacer& pacer, double wall_seconds,
                     double cpu_seconds, double shown_after, double sound_latency,
                     const char* sound_source, std::uint64_t fell_behind) const;
  std::uint64_t presents() const { return presents_; }
  double largest_interval() const { return largest_; }

 private:
  std::uint64_t presents_ = 0;
  std::optional<double> last_;
  double sum_ = 0;
  double sum_squares_ = 0;
  double largest_ = 0;
  std::optional<double> first_picture_;
};

}  // namespace glimbor::host
