// Where each scene call of the show begins and how long the show lasts, in presented frames of
// a whole run: the marks of a seek bar, known before the show has run.
#pragma once

#include <array>
#include <cstdint>

#include "pc/pc.h"
#include "show/show.h"

namespace glimbor::host {

struct ShowTimeline {
  std::array<std::uint64_t, kSceneSteps> first_frames;  // per sequence step
  std::uint64_t frames;                                 // the whole show
};

// With the silent device the music, and so the show, runs faster.
const ShowTimeline& show_timeline(bool silent);

// Show time of frame n: when its field starts to be seen.
inline pc::Nanos frame_time(std::uint64_t n) {
  return pc::retrace_end(static_cast<std::int64_t>(n));
}

}  // namespace glimbor::host
