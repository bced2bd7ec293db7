// The fuzz input as a file the readers can open by name: an in-memory file (memfd) reached
// through /proc/self/fd, rewritten for every input. Messages of the readers go to /dev/null.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace glimbor::fuzz {

class InputFile {
 public:
  InputFile() {
    fd_ = memfd_create("glimbor-fuzz-input", 0);
    if (fd_ < 0) std::abort();
    name_ = "/proc/self/fd/" + std::to_string(fd_);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  }
  // Replaces the file's content with the bytes and returns its name.
  const char* write(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(fd_, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    return name_.c_str();
  }

 private:
  int fd_ = -1;
  std::string name_;
};

}  // namespace glimbor::fuzz
