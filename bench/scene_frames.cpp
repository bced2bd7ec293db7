// One frame of each scene, drawn by the scene itself on a virtual-time machine where the retrace
// waits cost nothing, as a multiple of a 64000-byte memcpy measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/table_rows.h"
#include "hal/hal.h"
#include "pc/pc.h"
#include "scenes/scenes.h"

namespace {

using namespace glimbor;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kFrameBytes = 64000;

double seconds_per_memcpy() {
  static const double seconds = [] {
    std::vector<std::uint8_t> src(kFrameBytes, 1), dst(kFrameBytes);
    double best = 1e9;
    for (int round = 0; round < 20; ++round) {
      const auto t0 = Clock::now();
      for (int i = 0; i < 200; ++i) {
        std::memcpy(dst.data(), src.data(), kFrameBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
      }
      best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count() / 200);
    }
    return best;
  }();
  return seconds;
}

struct Rig {
  pc::Machine machine{pc::TimeKind::virtual_};
  Rig() {
    install_machine(&machine);
    allocate_buffers();
    init_glyph_table();
    set_video_mode(pc::kModeGraphics320x200);
    machine.set_display([](const pc::Frame&) { retrace_callback(); });
    RetraceCounter = 0;
  }
  ~Rig() {
    music_script_information(nullptr);
    machine.set_display(nullptr);
  }
};

// Runs the scene for the given number of frames (the music stays at position 0) and returns the
// time per frame between the first frame that starts at or after min_counter and the last.
double seconds_per_frame(void (*scene)(), int frames, std::uint32_t min_counter) {
  Rig rig;
  int calls = 0;
  int timed = 0;
  Clock::time_point first{}, last{};
  music_script_information([&] {
    if (timed == 0 && RetraceCounter >= min_counter) first = Clock::now();
    if (timed > 0 || RetraceCounter >= min_counter) {
      last = Clock::now();
      if (++timed == frames) rig.machine.key_event(pc::kScanEscape);
    }
    ++calls;
    return MusicInfo{};
  });
  scene();
  return std::chrono::duration<double>(last - first).count() / std::max(1, timed - 1);
}

void report(benchmark::State& state, double total, int runs) {
  state.counters["frame_us"] = total / runs * 1e6;
  state.counters["x_memcpy"] = total / runs / seconds_per_memcpy();
}

void run(benchmark::State& state, void (*scene)(), std::uint32_t min_counter) {
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    const double spf = seconds_per_frame(scene, 150, min_counter);
    state.SetIterationTime(spf);
    total += spf;
    ++runs;
  }
  report(state, total, runs);
}

void BM_Memcpy64000(benchmark::State& state) {
  std::vector<std::uint8_t> src(kFrameBytes, 1), dst(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kFrameBytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}

void BM_OpeningFrame(benchmark::State& state) {
  run(state, &scene_opening, 0);
}
void BM_CubeFrame(benchmark::State& state) {
  run(state, &scene_cube, 0);
}
void BM_CreditsFrame(benchmark::State& state) {
  run(state, &scene_credits, 200);
}
// Its first ten refreshes draw nothing; the timing starts with the drawn frames.
void BM_HairedFontFrame(benchmark::State& state) {
  run(state, &scene_haired_font, 12);
}
void BM_TitleFireFrame(benchmark::State& state) {
  run(state, &scene_title_fire, 0);
}

// Sixty fixed frames with no music to read: the whole scene over 60.
void BM_CircleTransitionFrame(benchmark::State& state) {
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    Rig rig;
    build_distortion_map();
    const auto t0 = Clock::now();
    scene_circle_transition();
    const double spf = std::chrono::duration<double>(Clock::now() - t0).count() / 60;
    state.SetIterationTime(spf);
    total += spf;
    ++runs;
  }
  report(state, total, runs);
}

void BM_DistortionMapBuild(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) build_distortion_map();
}

// One feedback pass over the show's distortion map, also as a multiple of a frame copy.
void warp(benchmark::State& state, void (*pass)()) {
  Rig rig;
  build_distortion_map();
  const auto t0 = Clock::now();
  for (auto _ : state) {
    pass();
    benchmark::ClobberMemory();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  state.counters["x_memcpy"] =
      seconds / static_cast<double>(state.iterations()) / seconds_per_memcpy();
}

void BM_WarpRotated(benchmark::State& state) {
  warp(state, &apply_warp_rotated);
}

void BM_WarpMirrored(benchmark::State& state) {
  warp(state, &apply_warp_mirrored);
}

}  // namespace

BENCHMARK(BM_Memcpy64000);
BENCHMARK(BM_WarpRotated);
BENCHMARK(BM_WarpMirrored);
BENCHMARK(BM_DistortionMapBuild);
BENCHMARK(BM_OpeningFrame)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CubeFrame)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CreditsFrame)->UseManualTime()->Iterations(5);
BENCHMARK(BM_HairedFontFrame)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CircleTransitionFrame)->UseManualTime()->Iterations(20);
BENCHMARK(BM_TitleFireFrame)->UseManualTime()->Iterations(5);

int main(int argc, char** argv) {
  return glimbor::bench::run_with_counter_rows(argc, argv, "x_memcpy", "scene frame",
                                               "memcpy/64000");
}
