// The raster library's inner loops against memcpy / memset of the bytes they write (and the
// textured filler against a plain byte gather), measured in the same run. After the usual table
// the program prints each operation's time as a multiple of its baseline's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/table_rows.h"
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
  glimbor::fill_triangle_textured(near_x, near_y, left_x, left_y, up_x, up_y, 1, 100, 1, 1, 160, 1,
                                  tex, out);
  glimbor::fill_triangle_textured(near_x, near_y, up_x, up_y, right_x, right_y, 1, 100, 160, 1, 160,
                                  100, tex, out);
  // Left side: near, left, back left, down.
  glimbor::fill_triangle_textured(near_x, near_y, left_x, left_y, back_left_x, back_left_y, 160, 1,
                                  1, 1, 1, 100, tex, out);
  glimbor::fill_triangle_textured(near_x, near_y, back_left_x, back_left_y, down_x, down_y, 160, 1,
                                  1, 100, 160, 100, tex, out);
  // Right side: near, right, back right, down.
  glimbor::fill_triangle_textured(near_x, near_y, right_x, right_y, back_right_x, back_right_y, 1,
                                  1, 160, 1, 160, 100, tex, out);
  glimbor::fill_triangle_textured(near_x, near_y, back_right_x, back_right_y, down_x, down_y, 1, 1,
                                  160, 100, 1, 100, tex, out);
}

void textured_cubes() {
  draw_cube_faces(90, 1);
  draw_cube_faces(230, -1);
}

void gouraud_screen() {
  glimbor::fill_triangle_gouraud(0, 1, 10, 319, 1, 255, 0, 199, 128, *buffers().target);
  glimbor::fill_triangle_gouraud(319, 1, 255, 319, 199, 64, 0, 199, 128, *buffers().target);
}

void circle() {
  glimbor::fill_circle(160, 100, 20, 7, *buffers().target);
}

void text() {
  glimbor::draw_text("haired font!", 0, 60, *buffers().target, 200, 1);
}

void copy_frame() {
  glimbor::copy_block(buffers().target->data(), buffers().source->data(), 64000);
}

void fill_frame() {
  glimbor::fill_block(buffers().target->data(), 9, 64000);
}

void span_rows() {
  for (std::int16_t y = 0; y < 200; ++y) glimbor::draw_span(0, y, 320, 5, *buffers().target);
}

// The credits scene's pattern: 200 falling ramps of 300 pixels from column 10.
void ramp_rows() {
  for (std::int16_t y = 0; y < 200; ++y) {
    glimbor::draw_ramp_span(10, y, 300, y, *buffers().target);
  }
}

// The same 200 rows as separate memsets of a length the compiler cannot see, as draw_span's.
void memset_rows() {
  std::size_t row_bytes = 320;
  benchmark::DoNotOptimize(row_bytes);
  for (std::size_t y = 0; y < 200; ++y) {
    std::memset(buffers().target->data() + 320 * y, 5, row_bytes);
  }
}

std::array<std::uint8_t, 768> palette = [] {
  std::array<std::uint8_t, 768> p{};
  for (int i = 0; i < 768; ++i) p[i] = static_cast<std::uint8_t>(i % 64);
  return p;
}();

void fade() {
  glimbor::set_palette_faded(palette.data(), 10);
}

// The bytes an operation changes, drawn once onto a zeroed target.
std::size_t bytes_written(const std::function<void()>& op) {
  buffers().target->fill(0);
  op();
  std::size_t n = 0;
  for (std::uint8_t v : *buffers().target) n += v != 0 ? 1 : 0;
  return n;
}

struct Baseline {
  std::string name;
  std::function<void()> run;
};

Baseline block_baseline(std::size_t bytes, bool fill) {
  std::string name = std::string(fill ? "memset/" : "memcpy/") + std::to_string(bytes);
  return {name, [bytes, fill] {
            if (fill) {
              std::memset(buffers().target->data(), 9, bytes);
            } else {
              std::memcpy(buffers().target->data(), buffers().source->data(), bytes);
            }
          }};
}

// A plain byte gather of the same count: out[i] = texture[offset[i]], the offsets walking the
// texture three bytes at a time. The textured span can do no better than this per pixel.
Baseline gather_baseline(std::size_t bytes) {
  auto offsets = std::make_shared<std::vector<std::uint16_t>>(bytes);
  for (std::size_t i = 0; i < bytes; ++i) (*offsets)[i] = static_cast<std::uint16_t>(3 * i);
  return {"gather/" + std::to_string(bytes), [bytes, offsets] {
            const std::uint8_t* tex = buffers().source->data();
            std::uint8_t* out = buffers().target->data();
            for (std::size_t i = 0; i < bytes; ++i) out[i] = tex[(*offsets)[i]];
          }};
}

struct Operation {
  std::string name;
  std::function<void()> run;
  Baseline baseline;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  std::set<std::string> medians;
  // The median when repetitions are run, else the single run.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        ns[name] = r.GetAdjustedRealTime();
        medians.insert(name);
      } else if (r.run_type == Run::RT_Iteration && medians.count(name) == 0) {
        ns[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void register_loop(const std::string& name, const std::function<void()>& run) {
  benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) {
    for (auto _ : state) {
      run();
      benchmark::ClobberMemory();
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  glimbor::pc::Machine machine(glimbor::pc::TimeKind::virtual_);
  glimbor::install_machine(&machine);
  glimbor::init_glyph_table();

  // Drawing operations are compared with a memcpy or memset of the bytes they change.
  struct Drawing {
    const char* name;
    void (*run)();
    bool fill;
  };
  const Drawing drawings[] = {
      {"fill_triangle_textured/two_cubes", textured_cubes, false},
      {"fill_triangle_gouraud/full_screen", gouraud_screen, true},
      {"fill_circle/r20", circle, true},
      {"draw_text/12_glyphs", text, true},
      {"copy_block/64000", copy_frame, false},
      {"fill_block/64000", fill_frame, true},
      {"draw_span/200_rows", span_rows, true},
      {"draw_ramp_span/200_rows_of_300", ramp_rows, true},
  };
  std::vector<Operation> ops;
  for (const Drawing& d : drawings)
    ops.push_back({d.name, d.run, block_baseline(bytes_written(d.run), d.fill)});
  ops.push_back({"draw_span/200_rows", span_rows, {"memset/200_rows_of_320", memset_rows}});
  ops.push_back({"fill_triangle_textured/two_cubes", textured_cubes,
                 gather_baseline(bytes_written(textured_cubes))});
  // The DAC takes 768 component writes through the port layer.
  ops.push_back({"set_palette_faded", fade, block_baseline(768, false)});

  std::map<std::string, std::function<void()>> to_register;
  for (const Operation& op : ops) {
    to_register.emplace(op.name, op.run);
    to_register.emplace(op.baseline.name, op.baseline.run);
  }
  for (const auto& [name, run] : to_register) register_loop(name, run);

  // Five interleaved repetitions unless the command line says otherwise: the ratios come from
  // medians, which shared machines need.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  bool repetitions_given = false;
  for (char* a : args)
    repetitions_given = repetitions_given || std::strstr(a, "repetitions") != nullptr;
  if (!repetitions_given) {
    args.push_back(repetitions.data());
    args.push_back(interleave.data());
    args.push_back(aggregates.data());
  }
  int arg_count = static_cast<int>(args.size());
  benchmark::Initialize(&arg_count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-36s %-24s %10s\n", "operation", "baseline", "ratio");
  for (const Operation& op : ops) {
    const auto it = reporter.ns.find(op.name);
    const auto base = reporter.ns.find(op.baseline.name);
    if (it == reporter.ns.end() || base == reporter.ns.end()) continue;
    const double ratio = it->second / base->second;
    std::printf("%-36s %-24s %9.2fx\n", op.name.c_str(), op.baseline.name.c_str(), ratio);
    glimbor::bench::table_row("kernel", op.name, op.baseline.name, ratio);
  }
  glimbor::install_machine(nullptr);
  benchmark::Shutdown();
  return 0;
}
