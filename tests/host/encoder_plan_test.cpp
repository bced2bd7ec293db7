// How many encoders a recording runs: bounded by memory and by the CPUs the process may use.
#include "host/record/encoder_plan.h"

#include <gtest/gtest.h>
#include <sched.h>

#include "host/common/frame_rgb.h"
#include "host/record/video_form.h"

namespace glimbor::host {
namespace {

const VideoForm& form(const char* name) {
  const VideoForm* f = video_form_for(name);
  EXPECT_NE(f, nullptr) << name;
  return *f;
}

TEST(EncoderPlan, LosslessLanesStayWithinTheMemoryBound) {
  struct Case {
    int width, height, cpus;
    int lanes;
  };
  const Case cases[] = {
      {1600, 1200, 15, 2},  // two encoders of about 370 MB each
      {1600, 1200, 64, 2},  // more CPUs: more threads, not more encoders
      {1600, 1200, 1, 1},
      {320, 200, 15, 15},  // small pictures: one a CPU
      {320, 200, 64, kMaxEncoderLanes},
      {2560, 1600, 15, 1},  // one encoder, however large
  };
  const VideoForm& mkv = form("a.mkv");
  for (const Case& c : cases) {
    const EncoderPlan plan = plan_encoders(mkv, c.width, c.height, c.cpus);
    EXPECT_EQ(plan.lanes, c.lanes) << c.width << "x" << c.height << " on " << c.cpus;
    EXPECT_LE(
        static_cast<std::int64_t>(plan.lanes) * mkv.encoder_bytes_per_pixel * c.width * c.height,
        std::max<std::int64_t>(kEncoderMemoryBudget,
                               std::int64_t{mkv.encoder_bytes_per_pixel} * c.width * c.height));
    // Each encoder a slice thread per CPU, a slice each (FFV1 takes 30 at most).
    EXPECT_EQ(plan.threads, std::min(c.cpus, mkv.max_threads));
    EXPECT_GE(plan.slices, std::min(std::max(4, plan.threads), 30));
  }
}

TEST(EncoderPlan, PredictingEncodersTakeRunsOnLanesWithinTheMemoryBound) {
  for (const char* name : {"a.mp4", "a.webm"}) {
    const VideoForm& f = form(name);
    for (const int cpus : {15, 64}) {
      const EncoderPlan plan = plan_encoders(f, 1600, 1200, cpus);
      EXPECT_GT(plan.lanes, 1) << name << " on " << cpus;
      EXPECT_EQ(plan.run, kRunFrames) << name;
      EXPECT_GE(plan.threads, f.run_threads) << name;
      EXPECT_LE(plan.lanes * plan.threads, cpus + cpus / 2) << name;
      const std::int64_t lane = std::int64_t{f.encoder_bytes_per_pixel} * 1600 * 1200 +
                                std::int64_t{kRunFrames} * kFrameRgbBytes;
      EXPECT_LE(plan.lanes * lane, kEncoderMemoryBudget) << name << " on " << cpus;
    }
    // Too few CPUs for two lanes: one encoder, its threads bounded.
    const EncoderPlan two = plan_encoders(f, 1600, 1200, 2);
    EXPECT_EQ(two.lanes, 1) << name;
    EXPECT_EQ(two.run, 1) << name;
    EXPECT_EQ(two.threads, 3) << name;
    EXPECT_EQ(plan_one_encoder(f, 200).threads, f.max_threads) << name;
    EXPECT_EQ(plan_one_encoder(f, 8).slices, 0) << name;
  }
}

TEST(EncoderPlan, UsableCpusFollowTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int pinned = usable_cpus();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(pinned, 1);
  EXPECT_EQ(usable_cpus(), CPU_COUNT(&saved));
}

}  // namespace
}  // namespace glimbor::host
