// Choosing the encoders' lanes and threads.
#include "host/record/encoder_plan.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <thread>

#include "host/common/frame_rgb.h"

namespace glimbor::host {

namespace {
// Slice counts FFV1 accepts at any picture size (h x v with v <= h < 2v), in order.
constexpr std::array<int, 8> kSliceCounts = {4, 6, 9, 12, 16, 20, 24, 30};
// A slice a thread: more slices cost more processor time than they win back.
constexpr int kSlicesPerThread = 1;

// Encoders of what one holds (with the frames queued for it) that fit in the budget, at least 1.
int lanes_that_fit(std::int64_t per_lane) {
  return static_cast<int>(
      std::max<std::int64_t>(kEncoderMemoryBudget / std::max<std::int64_t>(per_lane, 1), 1));
}

// Frame threads wait on each other: a few more than the CPUs keep them all busy.
int predicting_threads(int cpus) {
  return cpus + cpus / 2;
}
}  // namespace

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
  return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

EncoderPlan plan_one_encoder(const VideoForm& form, int cpus) {
  EncoderPlan plan;
  cpus = std::max(cpus, 1);
  // Intra-only: each encoder a slice thread per CPU; while one waits for its frame's slowest
  // slice, the others' threads take the CPUs.
  plan.threads = std::min(form.intra_only ? cpus : predicting_threads(cpus), form.max_threads);
  if (form.min_slices > 0) {
    const int wanted = std::max(form.min_slices, kSlicesPerThread * plan.threads);
    plan.slices = kSliceCounts.back();
    for (const int count : kSliceCounts) {
      if (count >= wanted) {
        plan.slices = count;
        break;
      }
    }
  }
  return plan;
}

EncoderPlan plan_encoders(const VideoForm& form, int width, int height, int cpus) {
  EncoderPlan plan = plan_one_encoder(form, cpus);
  cpus = std::max(cpus, 1);
  const std::int64_t encoder = std::int64_t{form.encoder_bytes_per_pixel} * width * height;
  if (form.intra_only) {
    plan.lanes = std::clamp(std::min(cpus, lanes_that_fit(encoder)), 1, kMaxEncoderLanes);
  } else if (form.run_threads > 0) {
    // As many threads in all as one encoder alone would run, a run's frames queued for each;
    // fewer encoders than that (memory) share the threads out.
    const int all = predicting_threads(cpus);
    const std::int64_t queued =
        std::int64_t{kRunFrames} * static_cast<std::int64_t>(sizeof(FrameRgb));
    const int lanes =
        std::min({all / form.run_threads, lanes_that_fit(encoder + queued), kMaxEncoderLanes});
    if (lanes > 1) {
      plan.lanes = lanes;
      plan.threads = std::min(all / lanes, form.max_threads);
      plan.run = kRunFrames;
    }
  }
  return plan;
}

}  // namespace glimbor::host
