// The window's own work per presented frame on the processor path: scaling a 320 x 200 frame to
// 960 x 720 through its palette (all rows changed, or ten), and the linear-light mix of two
// frames that blend pacing shows. A share of a core at 60 or 70 presents a second follows from
// the time per frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "host/common/frame_mix.h"
#include "host/window/sharp_scaler.h"

namespace {

using namespace glimbor::host;

constexpr int kWidth = 960;
constexpr int kHeight = 720;

ReceivedFrame noise_frame(unsigned seed) {
  ReceivedFrame f;
  f.graphics = true;
  std::mt19937 random(seed);
  for (auto& p : f.pixels) p = static_cast<std::uint8_t>(random());
  for (auto& c : f.palette) c = static_cast<std::uint8_t>(random() & 0x3F);
  return f;
}

void scale_rows(benchmark::State& state) {
  const ReceivedFrame frame = noise_frame(1);
  std::array<std::uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i)
    colours[i] = static_cast<std::uint32_t>(i * 0x010101);
  SharpScaler scaler;
  scaler.configure(kWidth, kHeight);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(kWidth) * kHeight);
  std::array<bool, kFrameHeight> changed{};
  for (int y = 0; y < state.range(0); ++y)
    changed[static_cast<std::size_t>(y * 19 % kFrameHeight)] = true;
  std::vector<SharpScaler::OutputRows> written;
  for (auto _ : state) {
    scaler.scale(
        [&](int y) {
          return SharpScaler::SourceRow{
              nullptr, frame.pixels.data() + static_cast<std::size_t>(y) * kFrameWidth,
              colours.data()};
        },
        changed, out.data(), kWidth, written);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(scale_rows)->Arg(kFrameHeight)->Arg(10)->Unit(benchmark::kMicrosecond);

void blend_frame(benchmark::State& state) {
  const ReceivedFrame a = noise_frame(2);
  const ReceivedFrame b = noise_frame(3);
  FrameMix mix;
  mix.set(a, b, 100);
  std::vector<std::uint32_t> row(kFrameWidth);
  for (auto _ : state) {
    for (int y = 0; y < kFrameHeight; ++y) mix.row(y, FrameMix::Layout{}, row.data());
    benchmark::DoNotOptimize(row.data());
  }
}
BENCHMARK(blend_frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
