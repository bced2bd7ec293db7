// The rows a benchmark program adds to the table `make bench` prints at its end: when
// GLIMBOR_BENCH_TABLE names a file, each row is appended to it as "section|name|baseline|value".
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace glimbor::bench
