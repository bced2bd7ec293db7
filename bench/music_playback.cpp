// The music kit's cost: one second of the show's music through the capture device (mixed at
// 44100 Hz, or at the lowest rate and thrown away) and through the silent device (the player only),
// on a virtual-time machine, and the export of the module file. "speed" is seconds of music per
// second of work.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/assets.h"
#include "bench/table_rows.h"
#include "hal/hal.h"
#include "kit/kit.h"
#include "pc/pc.h"

namespace {

using glimbor::kit::Nanos;
constexpr Nanos kSecond = 1'000'000'000;

void play_seconds(benchmark::State& state, glimbor::kit::DeviceKind device,
                  bool audio_discarded = false) {
  glimbor::pc::Machine machine(glimbor::pc::TimeKind::virtual_);
  std::size_t frames = 0;
  glimbor::kit::Setup setup;
  setup.scheduler = &machine;
  setup.device = device;
  setup.audio_discarded = audio_discarded;
  if (!audio_discarded) {
    setup.capture = [&](std::span<const std::int16_t> stereo) { frames += stereo.size() / 2; };
  }
  glimbor::kit::configure(setup);
  glimbor::music_init();
  std::vector<std::uint8_t> image(glimbor::assets::StoredModuleImage.begin(),
                                  glimbor::assets::StoredModuleImage.end());
  glimbor::kit::map_memory(image);
  glimbor::relink_module(image.data(), glimbor::music_four_channel_player());
  glimbor::music_play_module(image.data(), 0);
  Nanos t = machine.now();
  for (auto _ : state) {
    t += kSecond;
    machine.wait_until(t);
    glimbor::MusicInfo* info = nullptr;
    glimbor::music_get_information(&info);
    benchmark::DoNotOptimize(info->row);
  }
  state.counters["speed"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  glimbor::music_stop_module(image.data());
  glimbor::unlink_module(image.data());
  glimbor::music_close();
  glimbor::kit::unmap_memory(image.data());
  benchmark::DoNotOptimize(frames);
}

void BM_CaptureOneSecond(benchmark::State& state) {
  play_seconds(state, glimbor::kit::DeviceKind::capture);
}
BENCHMARK(BM_CaptureOneSecond)->Unit(benchmark::kMillisecond);

// The capture device of a headless run without --wav: mixed at the lowest rate, thrown away.
void BM_CaptureDiscardedOneSecond(benchmark::State& state) {
  play_seconds(state, glimbor::kit::DeviceKind::capture, true);
}
BENCHMARK(BM_CaptureDiscardedOneSecond)->Unit(benchmark::kMillisecond);

void BM_SilentOneSecond(benchmark::State& state) {
  play_seconds(state, glimbor::kit::DeviceKind::silent);
}
BENCHMARK(BM_SilentOneSecond)->Unit(benchmark::kMicrosecond);

void BM_ExportModule(benchmark::State& state) {
  for (auto _ : state) {
    auto file = glimbor::kit::export_module_file(glimbor::assets::StoredModuleImage);
    benchmark::DoNotOptimize(file.data());
  }
}
BENCHMARK(BM_ExportModule)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return glimbor::bench::run_with_counter_rows(argc, argv, "speed", "music", "real time");
}
