// Reading the command line's numbers.
#include "host/common/decimal_text.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace glimbor::host {

namespace {
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

std::optional<std::uint64_t> parse_whole_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (!is_digit(c)) return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value past 64 bits stops here: 18446744073709551616, one above the largest, makes from_chars
  // report out of range, so the result is none rather than a wrapped number.
  if (ec != std::errc() || at != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parse_decimal_number(std::string_view text) {
  std::size_t digits = 0;
  std::size_t points = 0;
  for (const char c : text) {
    if (is_digit(c)) {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  // "5." and ".5" pass, while "." has no digit and "1.2.3" has two points. The text is then copied
  // to a std::string because strtod needs a terminating null, which a string_view need not have.
  if (digits == 0 || points > 1) return std::nullopt;
  // Plain decimal text: strtod reads it exactly as written, rounded once.
  return std::strtod(std::string(text).c_str(), nullptr);
}

bool is_negative_number(std::string_view text) {
  // "-0" counts as negative too, and "--5" does not, since the rest may carry no sign.
  return text.size() > 1 && text[0] == '-' && parse_decimal_number(text.substr(1)).has_value();
}

}  // namespace glimbor::host
