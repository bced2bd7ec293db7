// How many encoders a recording runs at once and how many threads each gets: from the CPUs the
// process may use and the memory one encoder holds, so that a recording stays within a bound.
#pragma once

#include <cstdint>

#include "host/record/video_form.h"

namespace glimbor::host {

// What the video encoders of a recording, with the frames waiting for them, may hold together.
// With the show, the sound and the muxer a recording then stays under 1 GB.
inline constexpr std::int64_t kEncoderMemoryBudget = 800LL << 20;

// Encoders at once at most.
inline constexpr int kMaxEncoderLanes = 16;

// Frames of a run (forms with run_threads): two seconds, key frames this far apart cost no
// size to speak of against x264's own 250 frames.
inline constexpr int kRunFrames = 140;

struct EncoderPlan {
  int lanes = 1;    // encoders at once
  int threads = 1;  // threads each encoder runs
  int slices = 0;   // slices a frame is cut into (forms with min_slices); 0: none asked
  // Consecutive frames a lane takes in turn: 1 (intra-only forms: frame f on lane f mod lanes),
  // or runs of kRunFrames, each opening with a key frame (predicting encoders).
  int run = 1;
};

// The CPUs this process may run on (its affinity mask), at least 1.
int usable_cpus();

// The plan for a picture of width x height on cpus processors.
EncoderPlan plan_encoders(const VideoForm& form, int width, int height, int cpus);
// One encoder alone (an encoder that reorders frames, or lanes whose stream headers differ).
EncoderPlan plan_one_encoder(const VideoForm& form, int cpus);

}  // namespace glimbor::host
