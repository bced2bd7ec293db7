// How many encoders a recording runs at once and how many threads each gets: from the CPUs the
// process may use and the memory one encoder holds, so that a recording stays within a bound.
#pragma once

#include <cstdint>

#include "host/record/video_form.h"

namespace glimbor::host {

// What the video encoders of a recording may hold together. With the show, the sound and the
// muxer a recording then stays under 1 GB.
inline constexpr std::int64_t kEncoderMemoryBudget = 800LL << 20;

// Encoders of an intra-only form at most.
inline constexpr int kMaxEncoderLanes = 16;

struct EncoderPlan {
  int lanes = 1;    // encoders, each taking every lanes-th frame (intra-only forms)
  int threads = 1;  // threads each encoder runs
  int slices = 0;   // slices a frame is cut into (forms with min_slices); 0: none asked
};

// The CPUs this process may run on (its affinity mask), at least 1.
int usable_cpus();

// The plan for a picture of width x height on cpus processors.
EncoderPlan plan_encoders(const VideoForm& form, int width, int height, int cpus);

}  // namespace glimbor::host
