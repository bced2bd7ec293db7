// One cube-scene frame's object work (a transform and two textured renders at mirrored
// positions), measured against one 64000-byte memcpy in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "bench/table_rows.h"
#include "objects3d/objects3d.h"

namespace glimbor {
namespace {

// Builds a cube from the asset tables, then times the motion, transform and two renders of one
// frame as one loop iteration, with a frame-sized memcpy as a second benchmark. Google Benchmark
// hands finished runs to RatioReporter, which keeps their seconds under the benchmark's name.
// After the last run Finalize looks both names up and divides, so the ratio appears only if both
// benchmarks ran in this process.
constexpr std::size_t kFrameBytes = 64000;

// Keeps the vertex and face arrays beside the Object3D that is given pointers to them. Members are
// destroyed after the destructor body, so the arrays still exist while destroy_object3d runs.
class Cube {
 public:
  Cube() {
    for (std::size_t i = 0; i < vertices_.size(); ++i) {
      const auto& v = assets::CubeVertices[i];
      vertices_[i] = Vertex3{v[0], v[1], v[2]};
    }
    for (std::size_t i = 0; i < faces_.size(); ++i) {
      const auto& f = assets::CubeFaces[i];
      faces_[i] = Face3{f[0], f[1], f[2]};
    }
    std::array<std::int16_t, 72> values{};
    for (std::size_t f = 0; f < 12; ++f) {
      // Column and row for corners a, b, c. Faces 0 {0, 1, 2} and 1 {0, 2, 3} share vertices 0 and
      // 2, which get (1, 100) and (160, 1) in both, so the two triangles join into one 160 x 100
      // picture.
      const std::array<std::int16_t, 6> even{1, 100, 1, 1, 160, 1};
      const std::array<std::int16_t, 6> odd{1, 100, 160, 1, 160, 100};
      for (std::size_t k = 0; k < 6; ++k) values[6 * f + k] = (f % 2 == 0 ? even : odd)[k];
    }
    construct_object3d(&obj_);
    alloc_vertex_storage(&obj_, 8);
    alloc_face_storage(&obj_, 12);
    set_vertex_array(&obj_, vertices_.data());
    set_face_array(&obj_, faces_.data());
    set_render_mode(&obj_, 3);
    set_texture_coords(&obj_, values.data(), get_face_count(&obj_));
  }
  ~Cube() { destroy_object3d(&obj_, 2); }
  // A copy would hold a memberwise duplicate of obj_, and destroy_object3d would then run for
  // both.
  Cube(const Cube&) = delete;
  Cube& operator=(const Cube&) = delete;
  Object3D* get() { return &obj_; }

 private:
  std::array<Vertex3, 8> vertices_{};
  std::array<Face3, 12> faces_{};
  Object3D obj_;
};

void BM_CubeFrameObjectWork(benchmark::State& state) {
  Cube cube;
  auto texture = std::make_unique<FrameBuffer>();
  for (std::size_t i = 0; i < texture->size(); ++i) (*texture)[i] = static_cast<std::uint8_t>(i);
  auto dest = std::make_unique<FrameBuffer>();
  // Cleared once, outside the timed loop; later frames draw over earlier ones.
  dest->fill(0);
  std::uint8_t spin = 0;
  std::int16_t x = 80, y = 100, vx = 1, vy = 1;
  for (auto _ : state) {
    // The cube scene's motion: attitude (2s, s, 2s), bouncing position.
    spin = static_cast<std::uint8_t>(spin + 3);
    x = static_cast<std::int16_t>(x + vx);
    y = static_cast<std::int16_t>(y + vy);
    // The test follows the move, so x overshoots by one before turning: it runs from 79 to 241,
    // and y from -1 to 181.
    if (x > 240 || x < 80) vx = static_cast<std::int16_t>(-vx);
    if (y > 180 || y < 0) vy = static_cast<std::int16_t>(-vy);
    // The casts wrap modulo 256: spin 200 gives 144, 200, 144. As the step of 3 is odd, 256 frames
    // visit every spin value.
    set_angles(cube.get(), static_cast<std::uint8_t>(2 * spin), spin,
               static_cast<std::uint8_t>(2 * spin));
    set_position_and_scale(cube.get(), x, y, 0.0f);
    transform_object(cube.get(), 0, 0, 0);
    render_object(cube.get(), *dest, *texture);
    // Only the position changes here, so the second render needs no second transform: x = 81, y =
    // 101 becomes 239, 99.
    set_position_and_scale(cube.get(), static_cast<std::int16_t>(320 - x),
                           static_cast<std::int16_t>(200 - y), 0.0f);
    render_object(cube.get(), *dest, *texture);
    benchmark::DoNotOptimize(dest->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CubeFrameObjectWork);

void BM_Memcpy64000(benchmark::State& state) {
  auto src = std::make_unique<FrameBuffer>();
  auto dst = std::make_unique<FrameBuffer>();
  src->fill(7);
  for (auto _ : state) {
    std::memcpy(dst->data(), src->data(), kFrameBytes);
    benchmark::DoNotOptimize(dst->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy64000);

// Prints the usual table, then the frame's cost in units of one frame copy.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A run without iterations has no time per iteration to store.
      if (run.iterations > 0) {
        // Per iteration, converted from the run's time unit to seconds.
        seconds_[run.benchmark_name()] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto frame = seconds_.find("BM_CubeFrameObjectWork");
    const auto copy = seconds_.find("BM_Memcpy64000");
    // A filter on the command line can leave either name out; the zero test keeps the division
    // defined.
    if (frame == seconds_.end() || copy == seconds_.end() || copy->second <= 0) return;
    const double ratio = frame->second / copy->second;
    std::printf("cube frame object work / 64000-byte memcpy: %.2f\n", ratio);
    bench::table_row("scene frame", "cube object work (transform, sort, cull)", "memcpy/64000",
                     ratio);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace glimbor

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize removes the flags it knows, so whatever is left is a mistyped or foreign argument.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  glimbor::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
