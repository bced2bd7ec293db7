// The monitor look on the processor: one whole picture at the sizes it is drawn at (1920 x 1440
// is the goal's, 1280 x 960 the window's, 2880 x 2160 a 4K display's with the mask), and a frame
// of which ten rows changed, as in most of the show's frames in the window.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "host/common/monitor_look.h"

namespace {

using namespace glimbor::host;

std::vector<std::uint32_t> noise_frame() {
  std::mt19937 random(1);
  std::vector<std::uint32_t> frame(kFramePixels);
  for (auto& p : frame) p = static_cast<std::uint32_t>(random()) & 0xFFFFFF;
  return frame;
}

void look_picture(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = width * 3 / 4;
  const std::vector<std::uint32_t> frame = noise_frame();
  MonitorLook look;
  look.configure(width, height, MonitorLook::Layout{});
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
  std::array<bool, kFrameHeight> changed{};
  for (int y = 0; y < state.range(1); ++y)
    changed[static_cast<std::size_t>(y * 19 % kFrameHeight)] = true;
  std::vector<MonitorLook::OutputRows> written;
  const auto row = [&](int y) { return frame.data() + static_cast<std::size_t>(y) * kFrameWidth; };
  for (auto _ : state) {
    look.draw(row, changed, out.data(), static_cast<std::size_t>(width), written);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(look_picture)
    ->Args({1920, kFrameHeight})
    ->Args({1280, kFrameHeight})
    ->Args({1280, 10})
    ->Args({2880, kFrameHeight})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
