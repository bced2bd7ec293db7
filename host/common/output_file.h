// An output file written beside its target and renamed into place once it is complete: a write
// that fails leaves the target as it was, and the program removes only the file it made.
#pragma once

#include <cstdio>
#include <string>

namespace glimbor::host {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // discards the file unless it was committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates a temporary file in the target's folder. Refuses a target that exists and is not a
  // regular file (a device, a folder, a FIFO); a symbolic link is followed to its file. On
  // failure returns false and sets error ("cannot write PATH: reason").
  bool open(const std::string& target, std::string& error);
  std::FILE* file() const { return file_; }
  const std::string& target() const { return target_; }

  // Flushes the file to disk, closes it and renames it over the target. On failure removes it,
  // returns false and sets error.
  bool commit(std::string& error);
  // Closes and removes the temporary file; the target stays as it was.
  void discard();

 private:
  std::FILE* file_ = nullptr;
  std::string target_;     // as given, for messages
  std::string final_;      // where the file goes: the target, or the file a link points to
  std::string temporary_;  // empty when there is none
};

}  // namespace glimbor::host
