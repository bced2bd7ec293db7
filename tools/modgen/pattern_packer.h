// The packed pattern form the kit's player reads: row groups of a byte R (low nibble: channel
// mask, high nibble: empty rows that follow) and one event per masked channel; each event a
// byte E (bits 0-5 note, bit 6 instrument byte follows, bit 7 command and parameter follow).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/modgen/score.h"

namespace glimbor::modgen {

inline constexpr int kMaxEmptyRunInGroup = 15;
inline constexpr std::uint8_t kEventHasInstrument = 0x40;
inline constexpr std::uint8_t kEventHasEffect = 0x80;
inline constexpr std::uint8_t kEventNoteMask = 0x3F;

// The shortest encoding of the 64 rows (without the 16-bit length in front).
std::vector<std::uint8_t> pack_pattern(const Pattern& pattern);

}  // namespace glimbor::modgen
