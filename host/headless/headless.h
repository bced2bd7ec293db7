// The show headless in virtual time with its captures, and the module export.
#pragma once

#include "host/common/options.h"

namespace glimbor::host {

// Returns the exit status.
int run_headless(const Options& options);
// --export-module and --export-module-image; returns the exit status.
int export_module(const Options& options);

}  // namespace glimbor::host
