// Assembles the stored module image: header, order list, 31 instrument records, packed
// patterns, instrument-used flags and the delta-coded samples, back to back. Pointer fields
// are left 0; the player's relink fills them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/modgen/recipe.h"
#include "tools/modgen/score.h"

namespace glimbor::modgen {

inline constexpr int kInstrumentRecords = 31;
inline constexpr std::size_t kHeaderBytes = 0x69;
inline constexpr std::size_t kRecordBytes = 64;
inline constexpr std::size_t kRecordTextBytes = 45;

// Header fields.
inline constexpr std::size_t kHeaderWord04 = 0x04;
inline constexpr std::size_t kHeaderName = 0x0A;
inline constexpr std::size_t kHeaderSongLength = 0x2A;
inline constexpr std::size_t kHeaderInstruments = 0x2C;
inline constexpr std::size_t kHeaderPatterns = 0x2E;
inline constexpr std::size_t kHeaderChannels = 0x30;
inline constexpr std::size_t kHeaderPanning = 0x39;

// Instrument record fields.
inline constexpr std::size_t kRecordLength = 0x31;
inline constexpr std::size_t kRecordLoopStart = 0x33;
inline constexpr std::size_t kRecordLoopEnd = 0x35;
inline constexpr std::size_t kRecordLoopFlag = 0x37;
inline constexpr std::size_t kRecordVolume = 0x38;

inline constexpr std::uint8_t kInstrumentUsed = 1;

struct Instrument {
  Recipe recipe;                      // length 0: an unused record
  std::vector<std::uint8_t> samples;  // unsigned, as heard
};

struct ModuleImage {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> packed_lengths;  // per pattern
  std::vector<std::size_t> pattern_offsets;
  std::vector<std::size_t> sample_offsets;  // per used instrument, in order
};

// instruments: one entry per record that has a recipe or text, any order, numbers 1-31.
ModuleImage build_module_image(const Song& song, const std::vector<Instrument>& instruments);

// Each stored byte is the sample minus the one before it, mod 256; the first against 0.
std::vector<std::uint8_t> delta_code(const std::vector<std::uint8_t>& samples);

}  // namespace glimbor::modgen
