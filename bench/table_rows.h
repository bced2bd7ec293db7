// The rows a benchmark program adds to the table `make bench` prints at its end: when
// GLIMBOR_BENCH_TABLE names a file, each row is appended to it as "section|name|baseline|value".
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace glimbor::bench {

inline void table_row(const std::string& section, const std::string& name,
                      const std::string& baseline, double value) {
  const char* path = std::getenv("GLIMBOR_BENCH_TABLE");
  if (path == nullptr || *path == '\0') return;
  std::FILE* f = std::fopen(path, "a");
  if (f == nullptr) return;
  std::fprintf(f, "%s|%s|%s|%.2f\n", section.c_str(), name.c_str(), baseline.c_str(), value);
  std::fclose(f);
}

// The usual console table; every run that has the counter adds a row with its value.
class CounterRows : public benchmark::ConsoleReporter {
 public:
  CounterRows(std::string counter, std::string section, std::string baseline)
      : counter_(std::move(counter)),
        section_(std::move(section)),
        baseline_(std::move(baseline)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const auto it = r.counters.find(counter_);
      if (it != r.counters.end()) table_row(section_, r.benchmark_name(), baseline_, it->second);
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  std::string counter_;
  std::string section_;
  std::string baseline_;
};

// A benchmark program's main: the registered benchmarks, reported through CounterRows.
inline int run_with_counter_rows(int argc, char** argv, const std::string& counter,
                                 const std::string& section, const std::string& baseline) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CounterRows reporter(counter, section, baseline);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace glimbor::bench
