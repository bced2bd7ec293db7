// The show in an open window: the runs of the show, its keys, the DOS prompt and the summary.
#pragma once

#include "host/common/options.h"
#include "host/window/window.h"

namespace glimbor::host {

// Returns the exit status.
int play_show(Window& window, const Options& options);

}  // namespace glimbor::host
