// The viewer's input: the file read once, whole, and what kind of file it is.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace glimbor::host {

struct ViewInput {
  std::string path;         // as the user gave it, for messages
  std::vector<char> bytes;  // the whole file
  bool image = false;       // an Animator image (magic 0x9119, or named .cel or .pic)
};

// The largest file the viewer reads: an ASC export of 65535 objects of a few faces, far beyond
// any Animator image (64800 bytes). The whole file is held in memory, several times over while
// it is loaded.
inline constexpr std::size_t kMaxViewFileBytes = std::size_t{64} << 20;

// Reads a regular file (a FIFO, a device or a folder is refused, and so is a file larger than
// kMaxViewFileBytes). On failure returns false and sets error.
bool read_view_input(const std::string& path, ViewInput& input, std::string& error);

// True when path names a regular file (after links); otherwise sets why.
bool is_regular_file(const std::string& path, std::string& why);

// A model's text with every line ended by CR LF, as the reader expects of a DOS file: Unix line
// ends gain their CR, and a last line without an end gets one.
std::string with_dos_line_ends(const std::vector<char>& text);

// A copy of some bytes that the library's readers can open by name: an in-memory file of this
// process, so that the readers never reach the user's file (nor a file replaced meanwhile).
class PrivateCopy {
 public:
  explicit PrivateCopy(const std::string& bytes);
  ~PrivateCopy();
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;
  bool ok() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

 private:
  int fd_ = -1;
  std::string name_;
};

// Runs a reader call with its standard output caught, and returns what it printed with the
// private copy's name replaced by the user's path.
std::string reader_messages(const PrivateCopy& copy, const std::string& path,
                            const std::function<void()>& call);

}  // namespace glimbor::host
