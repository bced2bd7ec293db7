// The progress line of a headless run, shown on standard error when that is a terminal.
#pragma once

#include <string>

#include "host/common/options.h"

namespace glimbor::host {

// The show time the run will take: the whole show on its sound device, or less when a frame or
// time limit holds Escape earlier.
double expected_show_seconds(const Options& options);

// "\r[####......]  show s / expected s  time left  speed": a bar by show time, and the wall time
// left at the speed so far.
std::string progress_line(double show_seconds, double expected_seconds, double wall_seconds);

}  // namespace glimbor::host
