// Output files that appear under their name only when complete.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace glimbor::host {

// The file name that means standard output.
inline constexpr std::string_view kStandardOutput = "-";

// A file written under a temporary name in its target's folder and put in place by commit().
// A failed or unfinished output removes only its own temporary file: whatever the target path
// held stays as it was, and no path the program did not create is ever removed. The name "-"
// means standard output, written directly.
//
// The target is what the name leads to: a symbolic link is followed and its target written
// (the link stays). A target that exists keeps its permissions (and its owner where the process
// may give it away); one with other hard links is overwritten in place at commit, once the new
// contents are complete, so that every link sees them.
class AtomicOutput {
 public:
  AtomicOutput() = default;
  ~AtomicOutput();  // discards what was not committed
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  // Creates the temporary file. Refuses a target that exists and is not a regular file (a
  // device, a folder, a pipe). On failure returns false and sets error ("cannot write PATH:
  // reason").
  bool open(const std::string& path, std::string& error);
  bool is_open() const { return file_ != nullptr; }
  bool is_standard_output() const { return standard_output_; }
  const std::string& path() const { return path_; }
  // The file's name until commit(), for a library that writes it by name (it may reopen and
  // truncate it); nothing may be written through write() then.
  const std::string& temporary_path() const { return temporary_; }
  // The open stream, for seeking (the WAV header); writes go through write().
  std::FILE* file() const { return file_; }

  // Writes bytes; after a failure further writes are skipped and commit() reports the first
  // failure's reason.
  bool write(const void* bytes, std::size_t size);
  bool write(std::string_view text) { return write(text.data(), text.size()); }
  bool failed() const { return error_ != 0; }
  // Records a failure of an operation done through file() (errno at the time).
  void fail(int error_number);

  // Flushes and closes, then puts the temporary file in the target's place. On failure the
  // temporary file is removed, false is returned and error says why.
  bool commit(std::string& error);
  // Closes and removes the temporary file (standard output: flushed, left as it is).
  void discard();

 private:
  bool put_in_place();
  void forget_temporary();

  std::string path_;
  std::string target_;  // path_ with its symbolic links followed
  std::string temporary_;
  int cleanup_slot_ = -1;  // where a fatal signal finds the temporary file
  std::FILE* file_ = nullptr;
  bool standard_output_ = false;
  int error_ = 0;  // errno of the first failure
};

// The name of the temporary file for a target: hidden, in the target's folder, unique for this
// process (".NAME.PID.N.tmp"), shortened where the whole would pass the folder's name limit.
std::string temporary_name_for(const std::string& target, pid_t pid, unsigned number,
                               std::size_t name_max);

// Signals that end the process (Ctrl+C, SIGTERM and SIGHUP until a run takes them over,
// SIGQUIT, the user and timer signals, a crash) first remove every temporary file of an
// unfinished output, then act as they did before. SIGKILL cannot be caught: it leaves the
// temporary files (".NAME.PID.N.tmp") beside their targets.
void remove_temporary_files_on_fatal_signals();

}  // namespace glimbor::host
