/*
 * Writes one line per event to a file, flushing each so that a reader can follow while the process
 * still runs.
 */
#include "host/window/event_log.h"

#include <cerrno>
#include <cstring>

#include "host/window/present_stats.h"

namespace glimbor::host {

bool EventLog::open(const std::string& path, std::string& error) {
  file_.reset(std::fopen(path.c_str(), "w"));
  if (file_ == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void EventLog::write(const std::string& event) {
  // With no file open the event is dropped.
  if (file_ == nullptr) return;
  std::fprintf(file_.get(), "%.3f %s\n", seconds_since_process_start(), event.c_str());
  std::fflush(file_.get());
}

}  // namespace glimbor::host
