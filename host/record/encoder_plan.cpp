// Choosing the encoders' lanes and threads.
#include "host/record/encoder_plan.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <thread>

namespace glimbor::host {

namespace {
// Slice counts FFV1 accepts at any picture size (h x v with v <= h < 2v), in order.
constexpr std::array<int, 8> kSliceCounts = {4, 6, 9, 12, 16, 20, 24, 30};
// A slice a thread: more slices cost more processor time than they win back.
constexpr int kSlicesPerThread = 1;
}  // namespace

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
  return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

EncoderPlan plan_encoders(const VideoForm& form, int width, int height, int cpus) {
  EncoderPlan plan;
  cpus = std::max(cpus, 1);
  int threads = 0;
  if (form.intra_only) {
    const std::int64_t per_encoder =
        std::max<std::int64_t>(form.encoder_bytes_per_pixel * width * height, 1);
    const auto fit =
        static_cast<int>(std::max<std::int64_t>(kEncoderMemoryBudget / per_encoder, 1));
    plan.lanes = std::clamp(std::min(cpus, fit), 1, kMaxEncoderLanes);
    // Each encoder a slice thread per CPU: while one waits for its frame's slowest slice, the
    // others' threads take the CPUs.
    threads = cpus;
  } else {
    // Frame threads wait on each other: a few more than the CPUs keep them all busy.
    threads = cpus + cpus / 2;
  }
  plan.threads = std::min(threads, form.max_threads);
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

}  // namespace glimbor::host
