// Output files written under a temporary name and renamed into place when complete.
#include "host/common/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace glimbor::host {

namespace {
constexpr int kNameAttempts = 100;  // temporary names tried before giving up

std::string reason(int error_number) {
  return std::strerror(error_number);
}
}  // namespace

AtomicOutput::~AtomicOutput() {
  discard();
}

bool AtomicOutput::open(const std::string& path, std::string& error) {
  discard();
  path_ = path;
  error_ = 0;
  if (path == kStandardOutput) {
    standard_output_ = true;
    file_ = stdout;
    return true;
  }
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    error = "cannot write " + path + ": not a regular file";
    return false;
  }
  const std::filesystem::path p(path);
  const std::string stem = (p.parent_path() / ("." + p.filename().string())).string();
  static std::atomic<unsigned> counter{0};
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    temporary_ = stem + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
    fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "cannot write " + path + ": " + reason(errno);
    temporary_.clear();
    return false;
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    error = "cannot write " + path + ": " + reason(errno);
    ::close(fd);
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  return true;
}

bool AtomicOutput::write(const void* bytes, std::size_t size) {
  if (file_ == nullptr || error_ != 0) return false;
  if (size > 0 && std::fwrite(bytes, 1, size, file_) != size) {
    fail(errno);
    return false;
  }
  return true;
}

void AtomicOutput::fail(int error_number) {
  if (error_ == 0) error_ = error_number != 0 ? error_number : EIO;
}

bool AtomicOutput::commit(std::string& error) {
  if (file_ == nullptr) return true;
  if (std::fflush(file_) != 0) fail(errno);
  if (std::ferror(file_) != 0) fail(EIO);
  if (standard_output_) {
    file_ = nullptr;
    standard_output_ = false;
    if (error_ == 0) return true;
    error = "cannot write standard output: " + reason(error_);
    return false;
  }
  if (std::fclose(file_) != 0) fail(errno);
  file_ = nullptr;
  if (error_ == 0 && std::rename(temporary_.c_str(), path_.c_str()) != 0) fail(errno);
  if (error_ != 0) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    error = "cannot write " + path_ + ": " + reason(error_);
    return false;
  }
  temporary_.clear();
  return true;
}

void AtomicOutput::discard() {
  if (file_ == nullptr) return;
  if (standard_output_) {
    std::fflush(file_);
  } else {
    std::fclose(file_);
    ::unlink(temporary_.c_str());
  }
  file_ = nullptr;
  standard_output_ = false;
  temporary_.clear();
}

}  // namespace glimbor::host
