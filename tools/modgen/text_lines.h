// Line-oriented reading shared by the score and recipe readers: comments, tokens, errors.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace glimbor::modgen {

struct SourceLine {
  int number = 0;    // 1-based
  std::string text;  // without the comment and surrounding blanks
};

// Splits text into lines with comments (from a '#' that opens a word) and surrounding blanks
// removed; drops empty lines.
std::vector<SourceLine> significant_lines(const std::string& text);

// Splits on blanks; a double-quoted run is one token (quotes removed).
std::vector<std::string> tokens(const std::string& line);

[[noreturn]] void fail_at(const std::string& source, int line, const std::string& message);

double parse_number(const std::string& token, const std::string& source, int line);
int parse_integer(const std::string& token, const std::string& source, int line);

}  // namespace glimbor::modgen
