// The progress line of a headless run, shown on standard error when that is a terminal.
#pragma once

#include <cstddef>
#include <string>

#include "host/common/options.h"

namespace glimbor::host {

// The part of the show a run captures, in show seconds: from --start (0 without it) to --until,
// a frame or time limit that holds Escape earlier, or the show's end on its sound device.
struct ShowSpan {
  double from = 0;
  double to = 0;
};
ShowSpan expected_span(const Options& options);

// The show time at which a step of the scene sequence starts on the capture device (silent:
// on the silent device, whose music follows the scenes' timer rates).
double step_start_seconds(std::size_t step, bool silent);

// "\r[####......]  show s / expected s  time left  speed": a bar by show time, and the wall time
// left at the speed so far.
std::string progress_line(double show_seconds, double expected_seconds, double wall_seconds);

}  // namespace glimbor::host
