// Presented frames as 8-bit RGB pictures.
#include "host/common/frame_rgb.h"

#include <cstring>

namespace glimbor::host {

namespace {
// Expects a palette already widened to 8 bits. No bounds check is needed: the highest index, 255,
// reads entries 765 to 767, the last of the 768.
void expand(std::span<const std::uint8_t, kFramePixels> pixels, const Palette8& palette,
            FrameRgb& rgb) {
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    const std::size_t entry = pixels[i] * 3u;
    rgb[i * 3] = palette[entry];
    rgb[i * 3 + 1] = palette[entry + 1];
    rgb[i * 3 + 2] = palette[entry + 2];
  }
}

void widen(std::span<const std::uint8_t, 768> palette, Palette8& wide) {
  for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = widen_component(palette[i]);
}
}  // namespace

// Widens the 256 palette entries once up front, so the loop over 64000 pixels is left with plain
// look-ups.
void indexed_to_rgb(std::span<const std::uint8_t, kFramePixels> pixels,
                    std::span<const std::uint8_t, 768> palette, FrameRgb& rgb) {
  Palette8 wide;
  widen(palette, wide);
  expand(pixels, wide, rgb);
}

namespace {
// Text mode in 320 x 200: 80 x 25 cells of 4 x 8 pixels, each character drawn from a built-in
// 3 x 5 font. Each glyph is five octal digits, one per row from the top, bit 4 the left column.
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kCellWidth = 4;
constexpr int kCellHeight = 8;
constexpr int kGlyphTop = 1;
constexpr int kCursorLine = 7;
// The hardware cursor blinks: 16 refreshes on, 16 off.
constexpr std::uint64_t kCursorBlinkFrames = 16;
constexpr char kFirstGlyph = ' ';
// clang-format off
constexpr const char* kGlyphs =
    "00000" "22202" "55000" "57575" "36236" "51245" "25253" "22000"  //  !"#$%&'
    "12221" "42224" "05250" "02720" "00024" "00700" "00002" "11244"  // ()*+,-./
    "75557" "26227" "71747" "71317" "55711" "74717" "74757" "71111"  // 01234567
    "75757" "75717" "02020" "02024" "12421" "07070" "42124" "71202"  // 89:;<=>?
    "25543" "25755" "65656" "34443" "65556" "74647" "74644" "34553"  // @ABCDEFG
    "55755" "72227" "11152" "55655" "44447" "57755" "65555" "25552"  // HIJKLMNO
    "65644" "25573" "65655" "34216" "72222" "55557" "55552" "55775"  // PQRSTUVW
    "55255" "55222" "71247" "64446" "44211" "31113" "25000" "00007"  // XYZ[ ]^_ and backslash
    "42000";                                                         // `
// Kept apart from kGlyphs because that table ends at the backtick and the letters between it and
// the brace are folded to capitals.
constexpr const char* kBraces = "32623" "22222" "62326" "03600";     // {|}~
// clang-format on
constexpr const char* kUnknownGlyph = "52525";

// The sixteen text colours of the VGA's default attribute palette.
// clang-format off
constexpr std::uint8_t kTextColours[16][3] = {
    {0, 0, 0},    {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
    {170, 0, 0},  {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
    {85, 85, 85}, {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
// clang-format on

const char* glyph(std::uint8_t ch) {
  // Must come before the range checks: 'a' to 'z' lie in neither table and would otherwise get the
  // unknown glyph.
  if (ch >= 'a' && ch <= 'z') ch = static_cast<std::uint8_t>(ch - 'a' + 'A');
  if (ch == 0 || ch == ' ' || ch == 0xFF) return kGlyphs;
  // The result points into one long string, so callers must read exactly five digits. 'A' is 33
  // places after the space, so its glyph starts at digit 165.
  if (ch >= kFirstGlyph && ch <= '`') return kGlyphs + (ch - kFirstGlyph) * 5;
  if (ch >= '{' && ch <= '~') return kBraces + (ch - '{') * 5;
  return kUnknownGlyph;
}

// The text screen as indices into the sixteen text colours.
void text_to_indices(const pc::Frame& frame, std::array<std::uint8_t, kFramePixels>& pixels) {
  // Frames 0 to 15 show the cursor, 16 to 31 hide it, and so on by frame number.
  const bool cursor_on = (frame.number / kCursorBlinkFrames) % 2 == 0;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const std::uint8_t* cell = frame.text + (row * kTextColumns + column) * 2;
      // Attribute 0x1F gives foreground 15 and background 1, white on blue; backgrounds reach only
      // the first eight colours.
      const std::uint8_t fg = cell[1] & 0x0F;
      const std::uint8_t bg = (cell[1] >> 4) & 0x07;  // bit 7: blink, not shown
      const char* rows = glyph(cell[0]);
      const bool cursor = cursor_on && row == frame.cursor_row && column == frame.cursor_column;
      for (int y = 0; y < kCellHeight; ++y) {
        const int gy = y - kGlyphTop;
        // Lines outside the glyph get no bits, which also keeps rows[gy] within its five digits.
        const int bits = gy >= 0 && gy < 5 ? rows[gy] - '0' : 0;
        for (int x = 0; x < kCellWidth; ++x) {
          // The digit 5 (binary 101) lights columns 0 and 2. Column 3 is the gap between
          // characters, but the cursor line crosses all four columns.
          const bool lit = (x < 3 && (bits & (4 >> x)) != 0) || (cursor && y == kCursorLine);
          pixels[static_cast<std::size_t>(row * kCellHeight + y) * kFrameWidth +
                 static_cast<std::size_t>(column * kCellWidth + x)] = lit ? fg : bg;
        }
      }
    }
  }
}
}  // namespace

std::array<std::uint8_t, 5> text_glyph(std::uint8_t ch) {
  const char* rows = glyph(ch);
  std::array<std::uint8_t, 5> out{};
  for (std::size_t y = 0; y < out.size(); ++y) out[y] = static_cast<std::uint8_t>(rows[y] - '0');
  return out;
}

namespace {
// Both conversions below branch on this test, so they agree on which frames count as graphics.
bool graphics(const pc::Frame& frame) {
  return frame.video_mode == pc::kModeGraphics320x200 && frame.pixels != nullptr &&
         frame.palette != nullptr;
}
}  // namespace

void frame_to_indexed(const pc::Frame& frame, FrameIndexed& picture) {
  // Text mode overwrites only the first 48 bytes, so clearing first leaves entries 16 to 255 black
  // whatever the caller's picture held before.
  picture.palette.fill(0);
  if (graphics(frame)) {
    std::memcpy(picture.pixels.data(), frame.pixels, kFramePixels);
    widen(std::span<const std::uint8_t, 768>(frame.palette, 768), picture.palette);
  } else if (frame.video_mode == pc::kModeText80x25 && frame.text != nullptr) {
    text_to_indices(frame, picture.pixels);
    // These colours are already 8-bit, so they are copied without widening.
    std::memcpy(picture.palette.data(), kTextColours, sizeof kTextColours);
  } else {
    picture.pixels.fill(0);
  }
}

void frame_to_rgb(const pc::Frame& frame, FrameRgb& rgb) {
  // Graphics frames go straight to RGB, without the copy of the indices that frame_to_indexed
  // makes.
  if (graphics(frame)) {
    indexed_to_rgb(std::span<const std::uint8_t, kFramePixels>(frame.pixels, kFramePixels),
                   std::span<const std::uint8_t, 768>(frame.palette, 768), rgb);
    return;
  }
  FrameIndexed picture;
  frame_to_indexed(frame, picture);
  // frame_to_indexed leaves an 8-bit palette, hence expand directly; a frame in neither mode comes
  // out as index 0 through an all-black palette.
  expand(picture.pixels, picture.palette, rgb);
}

}  // namespace glimbor::host
