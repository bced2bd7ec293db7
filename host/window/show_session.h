// The show in an open window: the runs of the show, its keys, the DOS prompt and the summary.
#pragma once

#include "host/common/options.h"
#include "host/window/window_link.h"

namespace glimbor::host {

// Plays the show on the calling thread, the window on the other end of the link; returns the
// exit status.
int play_show(WindowLink& window, const Options& options);

}  // namespace glimbor::host
