/*
 * Splits source text into numbered lines, words and numbers for the recipe and score readers. They
 * call significant_lines first, break each line up with tokens and convert single words with the
 * parse functions. The line number from the first step travels along, so that fail_at can name the
 * place of a fault.
 */
#include "tools/modgen/text_lines.h"

#include <cstdlib>
#include <sstream>

namespace glimbor::modgen {

namespace {

std::string trimmed(const std::string& s) {
  // The carriage return is included so that text with Windows line ends reads the same.
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

}  // namespace

std::vector<SourceLine> significant_lines(const std::string& text) {
  std::vector<SourceLine> lines;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines are counted too, so numbers match the source text.
    ++number;
    bool quoted = false;
    std::size_t cut = line.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      // A comment starts at a '#' that opens a word (a sharp note like G#3 is no comment).
      if (line[i] == '#' && !quoted && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
        cut = i;
        break;
      }
    }
    std::string kept = trimmed(line.substr(0, cut));
    if (!kept.empty()) lines.push_back({number, kept});
  }
  return lines;
}

std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string token;
    if (line[i] == '"') {
      const auto close = line.find('"', i + 1);
      // A missing closing quote takes the rest of the line. An empty pair of quotes still gives a
      // token, an empty one.
      const auto end = close == std::string::npos ? line.size() : close;
      token = line.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') token += line[i++];
    }
    out.push_back(token);
  }
  return out;
}

// Throws on every call, so callers go on as if the tested condition held.
void fail_at(const std::string& source, int line, const std::string& message) {
  throw std::runtime_error(source + ":" + std::to_string(line) + ": " + message);
}

double parse_number(const std::string& token, const std::string& source, int line) {
  char* end = nullptr;
  const double value = std::strtod(token.c_str(), &end);
  // The whole token must be used up: "12x" fails although strtod would read 12.
  if (token.empty() || *end != '\0') fail_at(source, line, "not a number: '" + token + "'");
  return value;
}

int parse_integer(const std::string& token, const std::string& source, int line) {
  char* end = nullptr;
  // Base 10 is fixed so that a row number such as "08" is not read as octal. The range test also
  // catches overflow, where strtol returns its limits.
  const long value = std::strtol(token.c_str(), &end, 10);
  if (token.empty() || *end != '\0' || value < -100000 || value > 100000)
    fail_at(source, line, "not an integer: '" + token + "'");
  return static_cast<int>(value);
}

}  // namespace glimbor::modgen
