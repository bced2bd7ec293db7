// The start of one run of the show in a host (a seek in the window or the page is another run):
// each run is the show from its beginning on a fresh machine, unseen up to its start point.
#pragma once

#include <optional>

#include "host/common/show_point.h"
#include "pc/pc.h"

namespace glimbor::host {

// Installs the run's machine and sets the runtime's state back as at process start (the module
// image with its samples still coded, the generator, the retrace counter), so that every run
// plays the same show.
void begin_run(pc::Machine& machine);

// The run begins unseen (a seek): its start lies past the show's beginning.
inline bool starts_unseen(const std::optional<ShowPoint>& start) {
  return start && (start->step ? *start->step > 0 : start->time > 0);
}

}  // namespace glimbor::host
