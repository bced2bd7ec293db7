// The window's events for scripts and tests that follow the show (--events FILE): one line
// each, "<seconds since the process started> <event> [words]", flushed as it is written.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace glimbor::host {

class EventLog {
 public:
  // Opens (or truncates) the file; false with the reason in error.
  bool open(const std::string& path, std::string& error);
  bool is_open() const { return file_ != nullptr; }
  void write(const std::string& event);

 private:
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Close> file_;
};

}  // namespace glimbor::host
