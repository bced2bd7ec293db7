// load_world on files of many objects whose face lists are shorter than their counts: the time
// per object should not grow with the number of objects (compare the sizes in one run).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "objects3d/objects3d.h"

namespace glimbor {
namespace {

std::string write_world(int objects) {
  const std::string path = "/tmp/glimbor_bench_world_" + std::to_string(::getpid()) + "_" +
                           std::to_string(objects) + ".asc";
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < objects; ++i) {
    out << "Named object: \"O" << i << "\"\r\nTri-mesh, Vertices: 0     Faces: 1\r\n"
        << "Vertex list:\r\nComment line\r\n";
  }
  return path;
}

void BM_LoadWorldOfShortLists(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  const std::string path = write_world(objects);
  // The readers' messages (one for each refused object) go to /dev/null, not into the report.
  std::fflush(stdout);
  const int report = ::dup(STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  for (auto _ : state) {
    World world;
    benchmark::DoNotOptimize(load_world(&world, path.c_str()));
    release_world(&world);
  }
  std::fflush(stdout);
  ::dup2(report, STDOUT_FILENO);
  ::close(report);
  ::close(null);
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * objects);
  state.counters["objects"] = objects;
}
BENCHMARK(BM_LoadWorldOfShortLists)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glimbor

BENCHMARK_MAIN();
