// The palette shadow and the two DAC operations on whole palettes: a uniform fade and a
// one-step rotation of the colours 2 ... 255.
#include "raster/raster.h"

namespace glimbor {

std::array<std::uint8_t, 770> PaletteShadow{};

namespace {

constexpr int kPaletteBytes = 768;
constexpr int kShadowBytes = 770;
constexpr int kLastEntry = 255;
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacReadIndex = 0x3C7;
constexpr std::uint16_t kDacData = 0x3C9;

}  // namespace

// Every component is lowered by the signed low byte of the amount and held at 0; a negative
// amount raises it with no upper clamp (the DAC shows the low six bits).
void set_palette_faded(const std::uint8_t* palette, std::int16_t amount) {
  const int a = static_cast<std::int8_t>(amount & 0xFF);
  write_port(kDacWriteIndex, 0);
  for (int i = 0; i < kPaletteBytes; ++i) {
    const int faded = static_cast<std::int8_t>(palette[i]) - a;
    write_port(kDacData, faded > 0 ? static_cast<std::uint8_t>(faded) : 0);
  }
}

void rotate_palette() {
  write_port(kDacReadIndex, 0);
  // 770 reads: the read index wraps after entry 255, so the spare bytes get entry 0's red and
  // green again.
  for (int i = 0; i < kShadowBytes; ++i) {
    PaletteShadow[i] = static_cast<std::uint8_t>(read_port(kDacData));
  }
  for (int c = 0; c < 3; ++c) PaletteShadow[3 + c] = PaletteShadow[3 * kLastEntry + c];
  wait_retrace();
  for (int e = 1; e < kLastEntry; ++e) {
    set_dac_entry(static_cast<std::uint8_t>(e + 1), PaletteShadow[3 * e], PaletteShadow[3 * e + 1],
                  PaletteShadow[3 * e + 2]);
  }
  // Entry 1 is written last from the bytes after shadow entry 255, as the original's loop did,
  // but only the two spare bytes exist: its blue is 0 rather than a byte beyond the shadow.
  set_dac_entry(1, PaletteShadow[kPaletteBytes], PaletteShadow[kPaletteBytes + 1], 0);
}

}  // namespace glimbor
