// Output files written under a temporary name and put in place when complete.
#include "host/common/atomic_output.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace glimbor::host {

namespace {
constexpr int kNameAttempts = 100;  // temporary names tried before giving up
constexpr int kMaxLinkDepth = 40;   // symbolic links followed, as the kernel does
constexpr std::size_t kCopyChunk = 1 << 16;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kNewFileMode = 0666;  // before the umask

std::string reason(int error_number) {
  return std::strerror(error_number);
}

std::string folder_of(const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// The path with the symbolic links of its last part followed: the file a write through the
// name reaches. A dangling link gives the path it points to.
std::string follow_links(std::string path) {
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    const std::filesystem::path to = std::filesystem::read_symlink(path, ec);
    if (ec) return path;
    path =
        to.is_absolute() ? to.string() : (std::filesystem::path(path).parent_path() / to).string();
  }
  return path;
}

// Where a fatal signal finds the temporary files of unfinished outputs. Fixed storage, so that
// the handler reads it without allocating; a slot is ready only while its path is complete.
constexpr std::size_t kCleanupSlots = 32;
constexpr std::size_t kCleanupPathBytes = PATH_MAX;
enum : int { kSlotFree = 0, kSlotFilling = 1, kSlotReady = 2 };
struct CleanupSlot {
  std::atomic<int> state{kSlotFree};
  std::array<char, kCleanupPathBytes> path{};
};
std::array<CleanupSlot, kCleanupSlots> cleanup_slots;

int keep_for_cleanup(const std::string& path) {
  if (path.size() >= kCleanupPathBytes) return -1;
  for (std::size_t i = 0; i < kCleanupSlots; ++i) {
    int expected = kSlotFree;
    if (!cleanup_slots[i].state.compare_exchange_strong(expected, kSlotFilling)) continue;
    std::memcpy(cleanup_slots[i].path.data(), path.c_str(), path.size() + 1);
    cleanup_slots[i].state.store(kSlotReady);
    return static_cast<int>(i);
  }
  return -1;
}

void release_cleanup(int slot) {
  if (slot >= 0) cleanup_slots[static_cast<std::size_t>(slot)].state.store(kSlotFree);
}

// The signals that end the process by default, and what each did before.
constexpr std::array kFatalSignals{SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
                                   SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR,  SIGSYS,
                                   SIGTRAP, SIGABRT, SIGSEGV,   SIGBUS,  SIGFPE,  SIGILL};
std::array<struct sigaction, NSIG> actions_before{};

// A fault happens again when the handler returns, under the action restored.
bool is_fault(int signal) {
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
}

extern "C" void on_fatal_signal(int signal) {
  const int saved_errno = errno;
  for (CleanupSlot& slot : cleanup_slots) {
    if (slot.state.load() == kSlotReady) ::unlink(slot.path.data());
  }
  ::sigaction(signal, &actions_before[static_cast<std::size_t>(signal)], nullptr);
  if (!is_fault(signal)) ::raise(signal);  // delivered as this handler returns
  errno = saved_errno;
}
}  // namespace

std::string temporary_name_for(const std::string& target, pid_t pid, unsigned number,
                               std::size_t name_max) {
  const std::filesystem::path p(target);
  const std::string suffix = "." + std::to_string(pid) + "." + std::to_string(number) + ".tmp";
  std::string name = p.filename().string();
  const std::size_t room = name_max > suffix.size() + 1 ? name_max - suffix.size() - 1 : 1;
  if (name.size() > room) name.resize(room);
  return (p.parent_path() / ("." + name + suffix)).string();
}

void remove_temporary_files_on_fatal_signals() {
  for (const int signal : kFatalSignals) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    actions_before[static_cast<std::size_t>(signal)] = before;
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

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
  target_ = follow_links(path);
  struct stat target {};
  const bool exists = ::stat(target_.c_str(), &target) == 0;
  if (exists && !S_ISREG(target.st_mode)) {
    error = "cannot write " + path + ": not a regular file";
    return false;
  }
  const std::string folder = folder_of(target_);
  const long name_max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  // Until commit the new contents are no more readable than the old ones; the owner may write
  // them (a library reopens the file by name).
  const mode_t mode = exists ? (target.st_mode & 0777) | S_IWUSR : kNewFileMode;
  static std::atomic<unsigned> counter{0};
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    temporary_ = temporary_name_for(target_, ::getpid(), counter++,
                                    name_max > 0 ? static_cast<std::size_t>(name_max) : NAME_MAX);
    fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int saved = errno;
    // The file itself may be writable: what refuses is its folder.
    const bool folder_refuses = saved == EACCES || saved == EPERM || saved == EROFS;
    error = "cannot write " + path + ": " +
            (folder_refuses ? "cannot create a file in the folder " + folder + ": " : "") +
            reason(saved);
    temporary_.clear();
    return false;
  }
  cleanup_slot_ = keep_for_cleanup(temporary_);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    error = "cannot write " + path + ": " + reason(errno);
    ::close(fd);
    ::unlink(temporary_.c_str());
    forget_temporary();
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

// The complete temporary file takes the target's place: renamed over it with the target's
// permissions and owner, or, for a file with other hard links, copied into it.
bool AtomicOutput::put_in_place() {
  struct stat target {};
  if (::stat(target_.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) {
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    return error_ == 0;
  }
  if (target.st_nlink > 1) {
    const int in = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (in < 0 || out < 0) fail(errno);
    std::array<char, kCopyChunk> chunk;
    while (error_ == 0) {
      const ssize_t n = ::read(in, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) fail(errno);
        break;
      }
      for (ssize_t done = 0; done < n && error_ == 0;) {
        const ssize_t w = ::write(out, chunk.data() + done, static_cast<std::size_t>(n - done));
        if (w < 0 && errno != EINTR) fail(errno);
        if (w > 0) done += w;
      }
    }
    if (in >= 0) ::close(in);
    if (out >= 0 && ::close(out) != 0) fail(errno);
    ::unlink(temporary_.c_str());
    return error_ == 0;
  }
  mode_t mode = target.st_mode & kPermissionBits;
  struct stat made {};
  if (::stat(temporary_.c_str(), &made) == 0 &&
      (made.st_uid != target.st_uid || made.st_gid != target.st_gid) &&
      ::chown(temporary_.c_str(), target.st_uid, target.st_gid) != 0) {
    mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);  // never for another owner
  }
  ::chmod(temporary_.c_str(), mode);
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  return error_ == 0;
}

void AtomicOutput::forget_temporary() {
  release_cleanup(cleanup_slot_);
  cleanup_slot_ = -1;
  temporary_.clear();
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
  if (error_ == 0) put_in_place();
  if (error_ != 0) {
    ::unlink(temporary_.c_str());
    forget_temporary();
    error = "cannot write " + path_ + ": " + reason(error_);
    return false;
  }
  forget_temporary();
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
  forget_temporary();
}

}  // namespace glimbor::host
