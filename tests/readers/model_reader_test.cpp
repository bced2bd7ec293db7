/*
 * Feeds text files to the line reader and checks how it splits them into tokens, finds keywords
 * and turns tokens into numbers. A read fills the reader's token slots and returns the index of
 * the last token; keyword searches and value lookups then work on those slots, so a read has to
 * come before them. Slots beyond the current line keep older text. A result of 0 can mean one
 * token, a blank line or the end of the file, so it does not mark the end by itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "objects3d/objects3d.h"
#include "tests/readers/test_files.h"

namespace glimbor {
namespace {

using test::captured_stdout;
using test::crlf_lines;
using test::write_temp_file;

std::vector<std::string> tokens_of(const ModelReader& reader) {
  std::vector<std::string> tokens;
  for (std::uint8_t k = 0; k < reader.token_count; ++k) tokens.emplace_back(token_text(&reader, k));
  return tokens;
}

// Writes the text to a temporary file and keeps a reader open on it until the scope ends, even
// when an ASSERT leaves the test early. Objects with the default leaf share one file name, so a
// second one would overwrite the text under the first while it is still open.
struct Opened {
  explicit Opened(const std::string& text, const char* leaf = "model.asc")
      : name(write_temp_file(leaf, text)) {
    open_model_reader(&reader, name.c_str());
  }
  ~Opened() { close_model_reader(&reader, 2); }
  std::string name;
  ModelReader reader;
};

TEST(ModelReader, SplitsLinesIntoTokens) {
  struct Case {
    std::string line;
    std::vector<std::string> tokens;
    std::int16_t result;
  };
  const std::string long_token(50, 'k');
  std::string many;
  for (int i = 0; i < 35; ++i) many += std::to_string(i % 10) + " ";
  std::vector<std::string> thirty;
  for (int i = 0; i < 30; ++i) thirty.push_back(std::to_string(i % 10));
  // Blanks, tabs, colons, equals signs and quotes separate tokens, and a run of them counts once;
  // the comma stays in its token. Leading blanks give an empty first token. A token keeps its
  // first 20 characters.
  const Case cases[] = {
      {"Tri-mesh, Vertices: 8     Faces: 12", {"Tri-mesh,", "Vertices", "8", "Faces", "12"}, 4},
      {"Named object: \"Cube\"", {"Named", "object", "Cube"}, 2},
      {"Vertex 0:  X: -1.5     Y: 2.9", {"Vertex", "0", "X", "-1.5", "Y", "2.9"}, 5},
      {"a=b\tc", {"a", "b", "c"}, 2},
      {"  lead", {"", "lead"}, 1},
      {"   ", {""}, 0},
      {"Smoothing", {"Smoothing"}, 0},
      {long_token + " x", {long_token.substr(0, 20), "x"}, 1},
      // A 31st and later token of one line is dropped.
      {many, thirty, 29},
  };
  for (const Case& c : cases) {
    Opened file(crlf_lines({c.line}));
    EXPECT_EQ(read_line_tokens(&file.reader), c.result) << c.line;
    EXPECT_EQ(tokens_of(file.reader), c.tokens) << c.line;
  }
}

TEST(ModelReader, FindsKeywordsThatHaveAValueAfterThem) {
  // The keyword is the last token of the third line, so there it must not be found.
  Opened file(crlf_lines({"Tri-mesh, Vertices: 8     Faces: 12", "Vertex list:", "x Vertices"}));
  ModelReader* r = &file.reader;
  read_line_tokens(r);
  EXPECT_TRUE(find_keyword(r, "Vertices"));
  EXPECT_EQ(keyword_value(r), 8);
  EXPECT_TRUE(find_keyword(r, "Faces"));
  EXPECT_EQ(keyword_value(r), 12);
  EXPECT_FALSE(find_keyword(r, "Vertex"));
  EXPECT_FALSE(find_keyword(r, "faces"));  // letter case matters
  EXPECT_EQ(keyword_value(r), 12);         // unchanged by a failed search
  read_line_tokens(r);
  EXPECT_TRUE(find_keyword(r, "Vertex"));
  EXPECT_FALSE(find_keyword(r, "list"));  // the last token has no value after it
  read_line_tokens(r);
  EXPECT_FALSE(find_keyword(r, "Vertices"));
}

TEST(ModelReader, ReadsNumbersAsSixteenBitIntegers) {
  Opened file(crlf_lines({"12.75 -0.5 abc +7 70000 -32769 007x"}));
  read_line_tokens(&file.reader);
  // Fractions are dropped and reading stops at the first character that does not fit, so 007x is 7
  // and abc is 0. Larger values wrap: 70000 - 65536 = 4464 and -32769 + 65536 = 32767.
  const std::int16_t expected[] = {12, 0, 0, 7, 4464, 32767, 7};
  for (std::uint8_t k = 0; k < 7; ++k) EXPECT_EQ(token_value(&file.reader, k), expected[k]) << k;
  EXPECT_EQ(token_value(&file.reader, 200), 0);  // no such slot
  EXPECT_STREQ(token_text(&file.reader, 200), "");
}

TEST(ModelReader, LineRules) {
  // 120 characters without a blank: the first 99 lose two, the other 21 are the next line.
  const std::string long_line = std::string(99, 'a') + std::string(21, 'b');
  Opened file(crlf_lines({"Faces 3", "", "Slot x", long_line, "end 1"}) + "tail 9");
  ModelReader* r = &file.reader;
  EXPECT_EQ(read_line_tokens(r), 1);
  // Seven characters and the two-byte line end.
  EXPECT_EQ(reader_position(r), 9u);
  EXPECT_EQ(read_line_tokens(r), 1);  // the empty line is skipped
  EXPECT_STREQ(token_text(r, 0), "Slot");
  EXPECT_EQ(read_line_tokens(r), 0);
  // Two characters are always cut from what was read, on the assumption that they are the line
  // end, so 99 become 97.
  EXPECT_EQ(std::string(r->line.data()), std::string(97, 'a'));
  EXPECT_EQ(read_line_tokens(r), 0);
  // The rest of the long line has 21 characters before its line end, and the token limit takes one
  // more.
  EXPECT_STREQ(token_text(r, 0), std::string(20, 'b').c_str());
  EXPECT_STREQ(token_text(r, 1), "x");  // slots past the line keep earlier tokens
  EXPECT_EQ(read_line_tokens(r), 1);
  // The last line has no line end: its last two characters go as well.
  EXPECT_EQ(read_line_tokens(r), 0);
  EXPECT_STREQ(token_text(r, 0), "tail");
  // The end of the file stays the end, and nothing is found in what is left of the line.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read_line_tokens(r), 0);
    EXPECT_FALSE(find_keyword(r, "tail"));
  }
  rewind_reader(r);
  EXPECT_EQ(read_line_tokens(r), 1);
  // 9 bytes of the first line plus 2 of the empty one: the start of the third line.
  seek_reader(r, 11);
  EXPECT_EQ(read_line_tokens(r), 1);
  EXPECT_STREQ(token_text(r, 0), "Slot");
}

TEST(ModelReader, CountsKeywordLinesUpToAOneTokenLine) {
  Opened file(crlf_lines(
      {"a Vertices 1", "Vertices 2 b", "x Vertices", "c Vertices 3", "Smoothing", "d Vertices 4"}));
  // The line ending in the keyword is passed over without being counted and without stopping the
  // count; Smoothing stops it, so the line after that is not reached.
  EXPECT_EQ(count_keyword_lines(&file.reader, "Vertices"), 3);
  EXPECT_EQ(file.reader.keyword_line_count, 3);
  EXPECT_EQ(read_line_tokens(&file.reader), 2);  // rewound
  EXPECT_STREQ(token_text(&file.reader, 0), "a");
}

TEST(ModelReader, MissingFileLeavesTheReaderClosed) {
  const std::string name = testing::TempDir() + "no_such_model.asc";
  ModelReader* reader = nullptr;
  // A null reader asks for a new one, and it is returned even though the file is missing, so the
  // status has to be checked and not the pointer.
  EXPECT_EQ(captured_stdout([&] { reader = open_model_reader(nullptr, name.c_str()); }),
            "No encuentro " + name + "\n");
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader_status(reader), -1);
  EXPECT_EQ(read_line_tokens(reader), 0);
  rewind_reader(reader);
  seek_reader(reader, 4);
  close_model_reader(reader, 1);
  close_model_reader(nullptr, 1);
}

TEST(ModelReader, OpenReaderKnowsTheFileSize) {
  Opened file(crlf_lines({"abc 1"}));
  EXPECT_EQ(reader_status(&file.reader), 1);
  EXPECT_EQ(file.reader.file_size, 7u);
  EXPECT_STREQ(file.reader.file_name, file.name.c_str());
}

TEST(ModelReader, SurvivesBinaryGarbage) {
  std::string garbage;
  std::uint32_t state = 12345;
  for (int i = 0; i < 5000; ++i) {
    // The fixed start value makes every run use the same bytes. The top byte is taken because the
    // low bits of such a generator repeat after a short period.
    state = state * 1103515245u + 12345u;
    garbage += static_cast<char>(state >> 24);
  }
  // Zero bytes, blanks and a run without any separator, the last two longer than a single read
  // takes.
  garbage += std::string(300, '\0') + std::string(400, ' ') + std::string(400, 'z');
  Opened file(garbage);
  int lines = 0;
  // A 0 ends the loop only together with the end-of-file flag. The bound turns a reader that stops
  // advancing into a failure instead of a hang.
  while (lines < 100000 && (read_line_tokens(&file.reader) != 0 || !std::feof(file.reader.file))) {
    ++lines;
    ASSERT_LE(file.reader.token_count, kReaderTokenSlots);
    // All slots are checked, including those holding text from earlier lines.
    for (const auto& slot : file.reader.slots) ASSERT_LE(std::string(slot.data()).size(), 20u);
  }
  EXPECT_LT(lines, 100000);
}

}  // namespace
}  // namespace glimbor
