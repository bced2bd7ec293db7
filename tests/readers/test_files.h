// Helpers for the reader tests: files written into a temporary folder, and the standard output
// of a call captured as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include <unistd.h>

namespace glimbor::test {

// Writes bytes to a fresh file in the test's temporary folder and returns its path. ctest runs
// test cases as parallel processes, so the name carries the process and the test's name.
inline std::string write_temp_file(std::string_view leaf, std::string_view bytes) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  const std::string path = testing::TempDir() + "readers_" + std::to_string(::getpid()) + "_" +
                           (info != nullptr ? info->name() : "") + "_" + std::string(leaf);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Joins lines with the CR LF of the model files.
inline std::string crlf_lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

inline std::string fixture_path(std::string_view leaf) {
  return std::string(GLIMBOR_SOURCE_DIR) + "/tests/readers/fixtures/" + std::string(leaf);
}

// Runs f and returns what it printed to standard output.
template <class F>
std::string captured_stdout(F&& f) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

}  // namespace glimbor::test
