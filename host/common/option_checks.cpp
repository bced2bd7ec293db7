// Checks shared by the command lines of glimbor and glimbor-view.
#include "host/common/option_checks.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ostream>
#include <sstream>

#include "host/common/decimal_text.h"
#include "host/common/options.h"

namespace glimbor::host {

namespace {
// Stream formatting keeps limits short in messages: 1.0e7 reads 1e+07, where std::to_string would
// add six decimals.
std::string shown(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}
}  // namespace

CLI::Validator whole_number(std::uint64_t min, std::uint64_t max) {
  const std::string range = "(" + std::to_string(min) + " to " + std::to_string(max) + ")";
  return CLI::Validator(
      [=](std::string& text) {
        const auto value = parse_whole_number(text);
        const bool digits =
            !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        // Text that is all digits but gave no value, or is a negative number, falls through to the
        // range message, so that only text that is no whole number at all is called that.
        if (!value && !digits && !is_negative_number(text)) return "not a whole number: " + text;
        if (!value || *value < min || *value > max) return "out of range " + range + ": " + text;
        text = std::to_string(*value);
        return std::string();
      },
      "INT in [" + std::to_string(min) + " - " + std::to_string(max) + "]", "whole number");
}

CLI::Validator seconds_number(double max) {
  const std::string range = "(0 to " + shown(max) + ")";
  return CLI::Validator(
      [=](std::string& text) {
        const auto value = parse_decimal_number(text);
        if (!value && !is_negative_number(text)) return "not a number of seconds: " + text;
        // A NaN compares false with max, so the finiteness test is what refuses it. The missing
        // value has to be tested first, before it is dereferenced.
        if (!value || !std::isfinite(*value) || *value > max) {
          return "seconds out of range " + range + ": " + text;
        }
        return std::string();
      },
      "SECONDS in [0 - " + shown(max) + "]", "seconds");
}

CLI::Validator file_name() {
  return CLI::Validator(
      [](const std::string& text) {
        // CLI11 takes an empty string from a validator as acceptance and other text as the error
        // message.
        return text.empty() ? std::string("the file name is empty") : std::string();
      },
      "", "file name");
}

int parse_end_status(const CLI::App& app, const CLI::ParseError& e, std::ostream& out,
                     std::ostream& err) {
  errno = 0;  // a failed write of the text sets it
  if (app.exit(e, out, err) != 0) return kExitUsage;
  // Buffered text may fail only when it is pushed out, so the stream's state is read after the
  // flush.
  out.flush();
  if (out) return 0;
  // Writing to err can itself change errno, so the reason is kept before the message starts.
  const int saved = errno;
  err << app.get_name() << ": cannot write the "
      << (e.get_name() == "CallForVersion" ? "version" : "help") << ": "
      << (saved != 0 ? std::strerror(saved) : "write error") << "\n";
  return 1;
}

}  // namespace glimbor::host
