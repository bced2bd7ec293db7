// Temporary files beside the target (mkstemp), renamed into place.
#include "host/common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace glimbor::host {
namespace {

constexpr mode_t kNewFileMode = 0666;  // before the umask, as fopen would create it

std::string reason(int error_number) {
  return std::strerror(error_number);
}

// The permissions an ordinary new file gets: mkstemp makes its file readable by the owner only.
mode_t new_file_mode() {
  // umask can be read only by setting it, so the old value is put back at once. A mask of 022
  // gives 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return kNewFileMode & ~mask;
}

}  // namespace

OutputFile::~OutputFile() {
  discard();
}

bool OutputFile::open(const std::string& target, std::string& error) {
  // An earlier file that was not committed is removed before its name is overwritten.
  discard();
  target_ = target;
  final_ = target;
  auto fail = [&](const std::string& why) {
    error = "cannot write " + target + ": " + why;
    return false;
  };
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved) == nullptr) return fail(reason(errno));
    // rename would replace a symbolic link itself, so the resolved path is kept as the
    // destination.
    final_ = resolved;
  } else if (errno != ENOENT) {
    // ENOENT alone means a new file; other stat errors end here.
    return fail(reason(errno));
  }
  const std::filesystem::path path(final_);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  // The same folder keeps the rename within one file system. For out/a.wav the pattern is
  // out/.a.wav.XXXXXX, and mkstemp writes the final name into it.
  std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return fail(reason(errno));
  temporary_ = pattern;
  if (::fchmod(fd, new_file_mode()) != 0 || (file_ = ::fdopen(fd, "wb")) == nullptr) {
    // Saved first, because close and discard may change errno. file_ is still null here, so the
    // descriptor has to be closed directly.
    const int saved = errno;
    ::close(fd);
    discard();
    return fail(reason(saved));
  }
  return true;
}

bool OutputFile::commit(std::string& error) {
  if (file_ == nullptr) {
    error = "cannot write " + target_ + ": not open";
    return false;
  }
  errno = 0;
  int saved = 0;
  // fflush hands the buffered bytes to the system before fsync puts them on disk; ferror catches
  // writes that failed earlier, which may leave errno at 0, hence EIO.
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0 || ::fsync(::fileno(file_)) != 0) {
    saved = errno != 0 ? errno : EIO;
  }
  // Closed even after a failure; the first error is the one reported.
  if (std::fclose(file_) != 0 && saved == 0) saved = errno;
  file_ = nullptr;
  if (saved == 0 && std::rename(temporary_.c_str(), final_.c_str()) != 0) saved = errno;
  if (saved != 0) {
    discard();
    error = "cannot write " + target_ + ": " + reason(saved);
    return false;
  }
  // With no name left, the destructor's discard has nothing to remove.
  temporary_.clear();
  return true;
}

// Clearing both members makes repeated calls harmless.
void OutputFile::discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
}

}  // namespace glimbor::host
