// What both programs' command lines check alike: numbers in the one decimal syntax, file names
// that name something, and a help text that was really written.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace glimbor::host {

// A whole number from min to max, in plain decimal digits. The text is passed on without
// leading zeros (CLI11 would read "010" as octal).
CLI::Validator whole_number(std::uint64_t min, std::uint64_t max);
// Seconds from 0 to max, decimal digits with an optional fraction.
CLI::Validator seconds_number(double max);
// A file or folder name that is not empty.
CLI::Validator file_name();

// The exit status for a parse that ends the program: help and version 0 once their text is
// written (1, with the reason on err, when it cannot be), usage errors kExitUsage.
int parse_end_status(const CLI::App& app, const CLI::ParseError& e, std::ostream& out,
                     std::ostream& err);

}  // namespace glimbor::host
