/*
 * Checks the emulated BIOS and DOS calls of the Machine: teletype output, mode setting, reading a
 * key and ending the process. Each test makes its own machine in virtual time, so cursor, memory
 * and clock start from the power-on state and times can be compared exactly. Tests drive it
 * through calls and port writes, then read back text memory, video memory, the palette or the
 * cursor.
 */
#include <gtest/gtest.h>

#include <string>

#include "pc/pc.h"

namespace glimbor::pc {
namespace {

// Each cell is a character byte followed by an attribute byte, hence the factor 2. Trailing blanks
// are cut; for a blank row find_last_not_of returns npos, npos + 1 wraps to 0, and the result is
// empty.
std::string text_row(Machine& m, int row) {
  std::string s;
  for (int c = 0; c < 80; ++c) s += static_cast<char>(m.text()[(row * 80 + c) * 2]);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

void type(Machine& m, const std::string& s) {
  for (char c : s) m.bios_teletype(static_cast<std::uint8_t>(c), 0, 7);
}

TEST(Bios, PowerOnShowsTheDosPromptInTextMode) {
  Machine m(TimeKind::virtual_);
  EXPECT_EQ(m.video_mode(), kModeText80x25);
  EXPECT_EQ(text_row(m, 0), "C:\\GLIMBOR>glimbor");
  EXPECT_EQ(m.text()[1], 0x07);
  EXPECT_EQ(m.cursor_row(), 1);
  EXPECT_EQ(m.cursor_column(), 0);
  EXPECT_NE(m.in(kPortKeyboardData), kScanEscape);
}

TEST(Bios, TeletypeHandlesControlCodesAndWrapsAtTheLineEnd) {
  Machine m(TimeKind::virtual_);
  m.bios_set_cursor(0, 3, 0);
  // Backspace moves the cursor without erasing: X overwrites b, then the carriage return lets Y
  // overwrite a, leaving YX.
  type(m, "ab\bX\rY");
  EXPECT_EQ(text_row(m, 3), "YX");
  type(m, "\r\b\a\a");  // backspace at column 0 stays; BEL prints nothing
  EXPECT_EQ(m.cursor_column(), 0);
  EXPECT_EQ(m.bells(), 2u);
  type(m, "\nq");
  EXPECT_EQ(text_row(m, 4), "q");
  m.bios_set_cursor(0, 5, 79);
  type(m, "ZW");
  EXPECT_EQ(m.text()[(5 * 80 + 79) * 2], 'Z');
  EXPECT_EQ(text_row(m, 6), "W");
  EXPECT_EQ(m.cursor_row(), 6);
  EXPECT_EQ(m.cursor_column(), 1);
}

TEST(Bios, TeletypeScrollsUpAtTheBottom) {
  Machine m(TimeKind::virtual_);
  m.bios_set_cursor(0, 24, 0);
  type(m, "last");
  m.text()[24 * 160 + 1] = 0x1E;  // the attribute under the cursor colours the new line
  // Typing left the cursor at column 4; it must return to column 0, the cell whose attribute was
  // just changed, for the scroll to pick up that colour.
  m.bios_set_cursor(0, 24, 0);
  type(m, "\n");
  EXPECT_EQ(text_row(m, 0), "");  // the prompt went up and out
  EXPECT_EQ(text_row(m, 23), "last");
  EXPECT_EQ(text_row(m, 24), "");
  EXPECT_EQ(m.text()[24 * 160 + 1], 0x1E);
  EXPECT_EQ(m.cursor_row(), 24);
  m.bios_set_cursor(0, 24, 79);
  type(m, "!");  // wrapping past the last cell scrolls too
  EXPECT_EQ(text_row(m, 22), "last");
  EXPECT_EQ(m.cursor_row(), 24);
  EXPECT_EQ(m.cursor_column(), 0);
}

TEST(Bios, TeletypeInGraphicsModeMovesTheCursorOnly) {
  Machine m(TimeKind::virtual_);
  m.bios_set_mode(kModeGraphics320x200);
  // A copy, so that the later comparison sees any change to text memory.
  const Segment text_before = m.text();
  m.bios_set_cursor(0, 0, 39);
  type(m, "ab");
  EXPECT_EQ(m.text(), text_before);
  // ASSERT stops at the first wrong pixel instead of reporting up to 64000 failures.
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(m.video()[i], 0);
  EXPECT_EQ(m.cursor_row(), 1);  // 40 columns in mode 0x13
  EXPECT_EQ(m.cursor_column(), 1);
}

TEST(Bios, ModeSetClearsThatModesMemoryAndResetsDacCursorAndBorder) {
  Machine m(TimeKind::virtual_);
  m.video().fill(0xAB);
  m.out(kPortDacWriteIndex, 15);
  m.out(kPortDacData, 1);
  // The attribute port takes an index and then a value. 0x31 is border register 0x11 with bit 5
  // set, which keeps the picture on; the 5 that follows is the colour the mode set must reset.
  m.out(kPortAttribute, 0x31);
  m.out(kPortAttribute, 5);
  m.bios_set_mode(kModeGraphics320x200);
  EXPECT_EQ(m.video_mode(), kModeGraphics320x200);
  EXPECT_EQ(m.video()[0], 0);
  EXPECT_EQ(m.video()[63999], 0);
  EXPECT_EQ(m.video()[64000], 0xAB);  // past the frame: untouched
  EXPECT_EQ(m.border_colour(), 0);
  EXPECT_EQ(m.cursor_row(), 0);
  // Default palette: EGA white, blue, the first hue ring and the black tail.
  const auto& d = m.dac();
  // Entry n starts at byte n * 3 with components from 0 to 63, so entry 15 is at 45. The write
  // above changed its red to 1, and the mode set must restore 63.
  EXPECT_EQ((std::array<int, 3>{d[45], d[46], d[47]}), (std::array<int, 3>{63, 63, 63}));
  EXPECT_EQ((std::array<int, 3>{d[3], d[4], d[5]}), (std::array<int, 3>{0, 0, 42}));
  EXPECT_EQ((std::array<int, 3>{d[6 * 3], d[6 * 3 + 1], d[6 * 3 + 2]}),
            (std::array<int, 3>{42, 21, 0}));
  EXPECT_EQ((std::array<int, 3>{d[33 * 3], d[33 * 3 + 1], d[33 * 3 + 2]}),
            (std::array<int, 3>{16, 0, 63}));
  EXPECT_EQ((std::array<int, 3>{d[44 * 3], d[44 * 3 + 1], d[44 * 3 + 2]}),
            (std::array<int, 3>{63, 63, 0}));
  EXPECT_EQ(d[31 * 3], 63);
  EXPECT_EQ(d[248 * 3], 0);

  m.text().fill('x');
  m.bios_set_mode(kModeText80x25);
  // The text page is 80 * 25 * 2 = 4000 bytes: 3998 and 3999 are its last cell, and 4000 lies
  // beyond what the mode set clears.
  EXPECT_EQ(m.text()[3998], ' ');
  EXPECT_EQ(m.text()[3999], 0x07);
  EXPECT_EQ(m.text()[4000], 'x');

  m.video().fill(0xAB);
  m.bios_set_mode(kModeGraphics320x200 | 0x80);  // bit 7: memory kept
  EXPECT_EQ(m.video()[0], 0xAB);
  EXPECT_EQ(m.video_mode(), kModeGraphics320x200);
}

TEST(Dos, ReadCharTakesQueuedKeysAndGivesUpAfterTenSeconds) {
  Machine m(TimeKind::virtual_);
  m.key_char('x');
  m.key_char('y');
  EXPECT_EQ(m.dos_read_char(), 'x');
  EXPECT_EQ(m.dos_read_char(), 'y');
  const Nanos start = m.now();
  EXPECT_EQ(m.dos_read_char(), kCarriageReturn);
  EXPECT_EQ(m.now() - start, kDosReadTimeout);
  // Ten seconds at about 14.27 ms per refresh hold 700 whole refreshes.
  EXPECT_GE(m.frames_presented(), 700u);  // the refreshes went on meanwhile
}

TEST(Dos, ReadCharSeesAKeyGivenDuringTheWait) {
  Machine m(TimeKind::virtual_);
  // The key arrives from the display callback, inside the wait itself. Frame 5 is presented as
  // retrace 6 starts, so the read must return at that very moment and not at its timeout.
  m.set_display([&m](const Frame& f) {
    if (f.number == 5) m.key_char('k');
  });
  EXPECT_EQ(m.dos_read_char(), 'k');
  EXPECT_EQ(m.now(), retrace_start(6));  // field 5 has just been drawn
}

TEST(Dos, ExitEndsTheProcessWithTheCode) {
  Machine m(TimeKind::virtual_);
  // The exit happens in a child process, so the test program survives to check the status.
  EXPECT_EXIT(m.dos_exit(3), testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace glimbor::pc
