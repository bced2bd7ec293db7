// The kit's messages and its error exit.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/internal.h"

namespace glimbor {
namespace {

// Turns the kit's result codes into text and ends the process when one is fatal. Both
// music_error_exit overloads and uninitialisation_failure_exit build a message and pass it to
// exit_with, which releases the kit and switches to text mode before it prints to stderr and exits
// with status 1.
[[noreturn]] void exit_with(const char* prefix, const std::string& text) {
  static bool exiting = false;
  if (!exiting) {
    // Set before shut_down runs: a failure in there that leads back into exit_with then skips the
    // shutdown instead of recursing, and exits with its own message, so the first one is not
    // printed.
    exiting = true;
    kit::detail::shut_down();
    kit::detail::switch_to_text_mode();
  }
  std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace

const char* music_error_message(int code) {
  switch (static_cast<KitError>(code)) {
    case KitError::ok:
      return "No error";
    case KitError::out_of_memory:
      return "Out of memory";
    case KitError::out_of_instrument_handles:
      return "Out of instrument handles";
    case KitError::out_of_soundcard_memory:
      return "Out of soundcard memory";
    case KitError::invalid_handle:
      return "Invalid instrument handle";
    case KitError::invalid_module:
      return "Invalid module";
    case KitError::device_failure:
      return "Sound device failure";
    case KitError::not_initialised:
      return "Music kit not initialised";
    case KitError::invalid_block:
      return "Invalid memory block";
    case KitError::invalid_instrument:
      return "Invalid instrument";
    case KitError::not_configured:
      return "No timer: the music kit was not configured";
  }
  // Codes outside 0 to 10, such as 11, match no case and end here.
  return "Unknown error";
}

void music_error_exit(int code) {
  exit_with("Music kit error: ", music_error_message(code));
}

void music_error_exit(int code, const std::string& detail) {
  exit_with("Music kit error: ", std::string(music_error_message(code)) + " (" + detail + ")");
}

namespace kit::detail {
void uninitialisation_failure_exit(int code) {
  exit_with("FATAL music kit uninitialization failure: ", music_error_message(code));
}
}  // namespace kit::detail

}  // namespace glimbor
