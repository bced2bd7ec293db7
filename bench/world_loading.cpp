// load_world on files of many objects: the time per object should not grow with the number of
// objects (compare the sizes in one run). Two shapes: face lists shorter than their counts, and
// name lines the object reader does not take for name lines ("x Named y"), whose objects each
// read on to the end of the file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "objects3d/objects3d.h"

namespace glimbor {
namespace {

std::string write_world(const std::string& shape, int objects, const std::string& object_text) {
  const std::string path = "/tmp/glimbor_bench_world_" + std::to_string(::getpid()) + "_" + shape +
                           "_" + std::to_string(objects) + ".asc";
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < objects; ++i) out << object_text;
  return path;
}

void load_worlds(benchmark::State& state, const std::string& shape,
                 const std::string& object_text) {
  const int objects = static_cast<int>(state.range(0));
  const std::string path = write_world(shape, objects, object_text);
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
  state.SetBytesProcessed(state.iterations() * objects *
                          static_cast<std::int64_t>(object_text.size()));
  state.counters["objects"] = objects;
}

void BM_LoadWorldOfShortLists(benchmark::State& state) {
  load_worlds(state, "short",
              "Named object: \"O\"\r\nTri-mesh, Vertices: 0     Faces: 1\r\n"
              "Vertex list:\r\nComment line\r\n");
}
BENCHMARK(BM_LoadWorldOfShortLists)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);

// 41 bytes an object: 41 KB, 123 KB, 410 KB and 1.2 MB.
void BM_LoadWorldNamedInside(benchmark::State& state) {
  load_worlds(state, "named_inside", "x Named y\r\nTri-mesh, Vertices: 1 Faces: 1\r\n");
}
BENCHMARK(BM_LoadWorldNamedInside)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glimbor

BENCHMARK_MAIN();
