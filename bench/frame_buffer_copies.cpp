// 64000-byte frame copies between the show's own buffers, placed as allocate_buffers and the
// machine place them, against a memcpy between two buffers whose addresses are equal modulo
// 4096 (a placement that never makes a load wait on an earlier store). A pair whose distance
// modulo 4096 is small shows here as a large ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/table_rows.h"
#include "hal/hal.h"
#include "pc/pc.h"
#include "raster/raster.h"

namespace {

using namespace glimbor;

// Registers one memcpy baseline and one copy_block benchmark per buffer pair, runs them five times
// each and compares medians. The pairs refer to the show's buffer pointers, which are followed
// only once the machine is installed and allocate_buffers has succeeded. The closing table sets
// each pair's address distance beside its ratio, so a slow copy can be matched to its placement.
constexpr std::uint16_t kFrameBytes = 64000;
constexpr std::size_t kPage = 4096;

// Holds the addresses of the buffer pointers, not their values, because kPairs is initialised
// before main allocates the buffers.
struct Pair {
  const char* name;
  FrameBuffer** dst;
  FrameBuffer** src;
};

// Every copy the scenes make, destination first.
const Pair kPairs[] = {
    {"A<-B", &BufferA, &BufferB},
    {"B<-C", &BufferB, &BufferC},
    {"C<-B", &BufferC, &BufferB},
    {"screen<-A", &ScreenPointer, &BufferA},
    {"screen<-B", &ScreenPointer, &BufferB},
    {"screen<-C", &ScreenPointer, &BufferC},
    {"B<-screen", &BufferB, &ScreenPointer},
    {"C<-screen", &BufferC, &ScreenPointer},
};

// aligned_alloc wants a size that is a multiple of the alignment; 65536 is 16 pages. The caller
// releases the block with std::free.
std::uint8_t* page_aligned(std::size_t bytes) {
  return static_cast<std::uint8_t*>(std::aligned_alloc(kPage, bytes));
}

// How far a lies past b within a page, 0 to 4095. Unsigned wraparound does no harm, as 4096
// divides the address range: page offsets 16 and 4000 give 112.
std::size_t distance(const void* a, const void* b) {
  return (reinterpret_cast<std::uintptr_t>(a) - reinterpret_cast<std::uintptr_t>(b)) % kPage;
}

}  // namespace

int main(int argc, char** argv) {
  pc::Machine machine(pc::TimeKind::virtual_);
  install_machine(&machine);
  if (!allocate_buffers()) return 1;

  std::uint8_t* base_src = page_aligned(65536);
  std::uint8_t* base_dst = page_aligned(65536);
  // Writes the source before timing, since untouched fresh memory may be backed by a single shared
  // zero page and read unusually fast.
  std::memset(base_src, 1, 65536);
  benchmark::RegisterBenchmark("memcpy/64000_same_page_offset", [=](benchmark::State& state) {
    for (auto _ : state) {
      std::memcpy(base_dst, base_src, kFrameBytes);
      benchmark::ClobberMemory();
    }
  });
  for (const Pair& p : kPairs) {
    benchmark::RegisterBenchmark((std::string("copy_block/") + p.name).c_str(),
                                 [p](benchmark::State& state) {
                                   for (auto _ : state) {
                                     copy_block((*p.dst)->data(), (*p.src)->data(), kFrameBytes);
                                     benchmark::ClobberMemory();
                                   }
                                 });
  }

  // The added flags come last, so they override the same flags given by the user. Both strings
  // must outlive args, which holds bare pointers into them.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  args.push_back(repetitions.data());
  args.push_back(aggregates.data());
  int arg_count = static_cast<int>(args.size());
  benchmark::Initialize(&arg_count, args.data());

  // Keeps just the median of each benchmark. run_name lacks the "_median" suffix, so the table can
  // look entries up by their registered names.
  class Medians : public benchmark::ConsoleReporter {
   public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
      for (const Run& r : runs) {
        if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
          ns[r.run_name.str()] = r.GetAdjustedRealTime();
        }
      }
      ConsoleReporter::ReportRuns(runs);
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // operator[] yields 0 if a filter left the baseline out, and the loop below then skips every
  // row.
  const double base = reporter.ns["memcpy/64000_same_page_offset"];
  std::printf("\n%-24s %22s %10s\n", "copy", "distance modulo 4096", "ratio");
  for (const Pair& p : kPairs) {
    const auto it = reporter.ns.find(std::string("copy_block/") + p.name);
    if (it == reporter.ns.end() || base <= 0) continue;
    // Both medians are in the same time unit, which cancels: 3000 ns against 1500 ns prints 2.00x.
    const double ratio = it->second / base;
    std::printf("%-24s %22zu %9.2fx\n", p.name, distance((*p.dst)->data(), (*p.src)->data()),
                ratio);
    bench::table_row("buffer copy", std::string("copy_block ") + p.name,
                     "memcpy/64000 same page offset", ratio);
  }
  // Detaches the machine before the local object is destroyed at the end of main, so no pointer to
  // it stays installed.
  install_machine(nullptr);
  std::free(base_src);
  std::free(base_dst);
  benchmark::Shutdown();
  return 0;
}
