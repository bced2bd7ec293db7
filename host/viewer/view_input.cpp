// Reading the viewer's file once, and handing the library's readers a private copy of it.
#include "host/viewer/view_input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace glimbor::host {
namespace {

// Loads the viewer's file into memory with a size limit, tells images from models, and lets
// readers that want a path work on that one copy. read_view_input fills a ViewInput,
// with_dos_line_ends can bring text to CR LF, and PrivateCopy puts bytes behind a name that can be
// opened. reader_messages then runs a reader and returns what it printed, with the copy's name
// turned back into the user's path. The PrivateCopy must outlive each use of its name.
constexpr unsigned char kCelMagicLow = 0x19;
constexpr unsigned char kCelMagicHigh = 0x91;
constexpr std::size_t kReadChunk = 1 << 16;

bool has_image_name(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  // The cast matters: tolower is undefined for negative values, which a plain char may hold.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".cel" || ext == ".pic";
}

// Goes on after short writes. pwrite leaves the descriptor's own offset alone.
bool write_all(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads from offset 0 by position, because the descriptor's own offset stands at the end of what
// was just written through its duplicate. A read error ends the text like the end of the file.
std::string read_all(int fd) {
  std::string out;
  char chunk[4096];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
    if (n <= 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
    at += n;
  }
  return out;
}

}  // namespace

// Follows symbolic links, and sets why only on failure.
bool is_regular_file(const std::string& path, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return false;
  }
  return true;
}

// Opened without waiting (a FIFO put in the file's place would block the open) and checked on the
// open file itself, so what is read is the regular file that was checked.
bool read_view_input(const std::string& path, ViewInput& input, std::string& error) {
  // Clears what an earlier call left, so a failure never shows old bytes.
  input = ViewInput{};
  input.path = path;
  auto fail = [&](const std::string& why) {
    error = "cannot read " + path + ": " + why;
    return false;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("not a regular file");
  }
  const auto too_large = [&](const std::string& size) {
    ::close(fd);
    input.bytes = {};
    return fail(size + "; the viewer reads files of up to " +
                std::to_string(kMaxViewFileBytes >> 20) + " MiB");
  };
  // Refuses a large file before reading it; one of exactly the limit passes.
  if (st.st_size > static_cast<off_t>(kMaxViewFileBytes)) {
    return too_large("the file has " + std::to_string(st.st_size) + " bytes");
  }
  try {
    for (;;) {
      // A file that grows while it is read is held to the same limit.
      if (input.bytes.size() > kMaxViewFileBytes) return too_large("the file grew while read");
      const std::size_t at = input.bytes.size();
      // Grows by a whole chunk, then is cut back to what the read delivered. Without the cut, zero
      // bytes would end up in the contents, also after an interrupted read.
      input.bytes.resize(at + kReadChunk);
      const ssize_t n = ::read(fd, input.bytes.data() + at, kReadChunk);
      if (n < 0 && errno == EINTR) {
        input.bytes.resize(at);
        continue;
      }
      if (n < 0) {
        // Saved first because close may change errno.
        const int saved = errno;
        ::close(fd);
        return fail(std::strerror(saved));
      }
      input.bytes.resize(at + static_cast<std::size_t>(n));
      if (n == 0) break;
    }
  } catch (const std::bad_alloc&) {
    ::close(fd);
    input.bytes = {};
    return fail("not enough memory to hold the file");
  }
  ::close(fd);
  const bool magic = input.bytes.size() >= 2 &&
                     static_cast<unsigned char>(input.bytes[0]) == kCelMagicLow &&
                     static_cast<unsigned char>(input.bytes[1]) == kCelMagicHigh;
  // Either sign is enough: a .cel file without the magic still counts as an image.
  input.image = magic || has_image_name(path);
  return true;
}

// "a\nb" becomes "a\r\nb\r\n". Existing CR LF pairs stay, a final lone CR gets only its LF, and
// empty text stays empty.
std::string with_dos_line_ends(const std::vector<char>& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  if (!out.empty() && out.back() != '\n') out += out.back() == '\r' ? "\n" : "\r\n";
  return out;
}

// On failure name_ stays empty, which is how a caller can tell.
PrivateCopy::PrivateCopy(const std::string& bytes) {
  fd_ = ::memfd_create("glimbor-view", MFD_CLOEXEC);
  if (fd_ >= 0 && !write_all(fd_, bytes.data(), bytes.size())) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ >= 0) name_ = "/proc/self/fd/" + std::to_string(fd_);
}

PrivateCopy::~PrivateCopy() {
  if (fd_ >= 0) ::close(fd_);
}

std::string reader_messages(const PrivateCopy& copy, const std::string& path,
                            const std::function<void()>& call) {
  // Text printed earlier must leave the buffer now, or it would land among the caught messages.
  std::fflush(stdout);
  const int caught = ::memfd_create("glimbor-view-messages", MFD_CLOEXEC);
  const int saved = caught >= 0 ? ::dup(STDOUT_FILENO) : -1;
  // Without a working redirection the call still runs, and just once.
  if (saved < 0 || ::dup2(caught, STDOUT_FILENO) < 0) {
    if (saved >= 0) ::close(saved);
    if (caught >= 0) ::close(caught);
    call();  // the messages then go out as the reader prints them
    return {};
  }
  const auto restore = [&] {
    // Flushed before the switch, so the reader's last words go to the memory file and not to the
    // real output.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
  };
  try {
    call();
  } catch (...) {
    // Without this an exception would leave the whole process printing into the memory file.
    restore();
    ::close(saved);
    ::close(caught);
    throw;
  }
  restore();
  ::close(saved);
  std::string text = read_all(caught);
  ::close(caught);
  const std::string& name = copy.name();
  // The search resumes behind the inserted path, so a path that contains the name cannot loop
  // forever. An empty name would match everywhere and is ruled out.
  for (std::size_t at = text.find(name); !name.empty() && at != std::string::npos;
       at = text.find(name, at + path.size())) {
    text.replace(at, name.size(), path);
  }
  return text;
}

}  // namespace glimbor::host
