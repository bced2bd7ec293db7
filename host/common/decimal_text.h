// The one number syntax of the command lines and the page's links: plain decimal digits, for
// times with an optional fraction ("12", "12.5", ".5"). No sign, exponent, hexadecimal or
// spaces, so that every option reads "0x10" or "1e3" alike: as no number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace glimbor::host {

// Digits only; none for anything else or a value beyond 64 bits.
std::optional<std::uint64_t> parse_whole_number(std::string_view text);
// Digits with an optional fraction; none for anything else.
std::optional<double> parse_decimal_number(std::string_view text);
// A minus sign before what parse_decimal_number takes: a number below any range here.
bool is_negative_number(std::string_view text);

}  // namespace glimbor::host
