// The raster library's inner loops against memcpy / memset of the bytes they write, measured in
// the same run. After the usual table the program prints each operation's time as a multiple of
// its baseline's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "raster/raster.h"

namespace {

using glimbor::FrameBuffer;

struct Buffers {
  std::unique_ptr<FrameBuffer> target = std::make_unique<FrameBuffer>();
  std::unique_ptr<FrameBuffer> source = std::make_unique<FrameBuffer>();
  Buffers() {
    for (int i = 0; i < 65536; ++i) (*source)[i] = static_cast<std::uint8_t>(i % 251 + 1);
  }
};

Buffers& buffers() {
  static Buffers b;
  return b;
}

// Two cubes at a typical attitude: three visible sides each, two triangles per side. Corners of
// the silhouette hexagon around the near corner; each side maps the texture rectangle of columns
// 1-160 and rows 1-100, as the cube scene's sides do.
void draw_cube_faces(int cx, int mirror) {
  const FrameBuffer& tex = *buffers().source;
  FrameBuffer& out = *buffers().target;
  const int near_x = cx, near_y = 104;
  const int up_x = cx + mirror * 6, up_y = 30;
  const int left_x = cx - mirror * 62, left_y = 62;
  const int right_x = cx + mirror * 58, right_y = 70;
  const int back_left_x = cx - mirror * 56, back_left_y = 140;
  const int back_right_x = cx + mirror * 64, back_right_y = 146;
  const int down_x = cx + mirror * 2, down_y = 178;
  // Top side: near, left, up, right.
  glimbor::fill_triangle_textured(near_x, near_y, left_x, left_y, up_x, up_y, 1, 100, 1, 1, 160, 1, tex, out);
  glimbor::fill_triangle_textured(near_x, near_y, up_x, up_y, right_x, right_y, 1, 100, 160, 1, 160, 100, tex, out);
  // Left side: near, left, back left, down.
  glimbor::fill_triangle_textured(near_x, near_y, left_x, left_y, back_left_x, back_left_y, 160, 1, 1, 1, 1, 100, tex, out);
  glimbor::fill_triangle_textured(near_x, near_y, back_left_x, back_left_y, down_x, down_y, 160, 1, 1, 100, 160, 100, tex, out);
  // Right side: near, right, back right, down.
  glimbor::fill_triangle_textured(near_x, near_y, right_x, right_y, back_right_x, back_right_y, 1, 1, 160, 1, 160, 100, tex, out);
  glimbor::fill_triangle_textured(near_x, near_y, back_right_x, back_right_y, down_x, down_y, 1, 1, 160, 100, 1, 100, tex, out);
}

void textured_cubes() {
  draw_cube_faces(90, 1);
  draw_cube_faces(230, -1);
}

void gouraud_screen() {
  glimbor::fill_triangle_gouraud(0, 1, 0, 319, 1, 255, 0, 199, 128, *buffers().target);
  glimbor::fill_triangle_gouraud(319, 1, 255, 319, 199, 64, 0, 199, 128, *buffers().target);
}

void circle() { glimbor::fill_circle(160, 100, 20, 7, *buffers().target); }

void text() { glimbor::draw_text("haired font!", 0, 60, *buffers().target, 200, 1); }

void copy_frame() {
  glimbor::copy_block(buffers().target->data(), buffers().source->data(), 64000);
}

void fill_frame() { glimbor::fill_block(buffers().target->data(), 9, 64000); }

void span_rows() {
  for (std::int16_t y = 0; y < 200; ++y) glimbor::draw_span(0, y, 320, 5, *buffers().target);
}

// The same 200 rows as separate memsets: what draw_span adds to each call.
void memset_rows() {
  for (int y = 0; y < 200; ++y) std::memset(buffers().target->data() + 320 * y, 5, 320);
}

std::array<std::uint8_t, 768> palette = [] {
  std::array<std::uint8_t, 768> p{};
  for (int i = 0; i < 768; ++i) p[i] = static_cast<std::uint8_t>(i % 64);
  return p;
}();

void fade() { glimbor::set_palette_faded(palette.data(), 10); }

// The bytes an operation changes, drawn once onto a zeroed target.
std::size_t bytes_written(const std::function<void()>& op) {
  buffers().target->fill(0);
  op();
  std::size_t n = 0;
  for (std::uint8_t v : *buffers().target) n += v != 0 ? 1 : 0;
  return n;
}

struct Operation {
  std::string name;
  std::function<void()> run;
  std::size_t bytes;     // the bytes it writes
  bool fill_baseline;    // compared with memset rather than memcpy
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

std::string baseline_name(const Operation& op) {
  return std::string(op.fill_baseline ? "memset/" : "memcpy/") + std::to_string(op.bytes);
}

}  // namespace

int main(int argc, char** argv) {
  glimbor::pc::Machine machine(glimbor::pc::TimeKind::virtual_);
  glimbor::install_machine(&machine);
  glimbor::init_glyph_table();

  std::vector<Operation> ops = {
      {"fill_triangle_textured/two_cubes", textured_cubes, 0, false},
      {"fill_triangle_gouraud/full_screen", gouraud_screen, 0, true},
      {"fill_circle/r20", circle, 0, true},
      {"draw_text/12_glyphs", text, 0, true},
      {"copy_block/64000", copy_frame, 0, false},
      {"fill_block/64000", fill_frame, 0, true},
      {"draw_span/200_rows", span_rows, 0, true},
  };
  for (Operation& op : ops) op.bytes = bytes_written(op.run);
  // The DAC takes 768 component writes.
  ops.push_back({"set_palette_faded", fade, 768, false});

  std::map<std::string, std::pair<std::size_t, bool>> baselines;
  for (const Operation& op : ops) {
    benchmark::RegisterBenchmark(op.name.c_str(), [run = op.run](benchmark::State& state) {
      for (auto _ : state) {
        run();
        benchmark::ClobberMemory();
      }
    });
    baselines[baseline_name(op)] = {op.bytes, op.fill_baseline};
  }
  for (const auto& [name, spec] : baselines) {
    const auto [bytes, fill] = spec;
    benchmark::RegisterBenchmark(name.c_str(), [bytes = bytes, fill = fill](benchmark::State& state) {
      std::uint8_t* dst = buffers().target->data();
      const std::uint8_t* src = buffers().source->data();
      for (auto _ : state) {
        if (fill) {
          std::memset(dst, 9, bytes);
        } else {
          std::memcpy(dst, src, bytes);
        }
        benchmark::ClobberMemory();
      }
    });
  }

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-36s %10s %12s %10s\n", "operation", "bytes", "baseline", "ratio");
  for (const Operation& op : ops) {
    const auto it = reporter.ns.find(op.name);
    const auto base = reporter.ns.find(baseline_name(op));
    if (it == reporter.ns.end() || base == reporter.ns.end()) continue;
    std::printf("%-36s %10zu %12s %9.2fx\n", op.name.c_str(), op.bytes,
                op.fill_baseline ? "memset" : "memcpy", it->second / base->second);
  }
  glimbor::install_machine(nullptr);
  benchmark::Shutdown();
  return 0;
}
