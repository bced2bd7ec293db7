// Turning a module's parts into a standard four-channel "M.K." module file, and the export of
// the stored image through the same conversion.
//
// Packed pattern data (the kit's own form): exactly 64 rows in groups. A group starts with a
// byte R: low nibble = channel mask m (bit c: channel c has an event on this row), high nibble =
// n, the number of empty rows after this one (0-15); m = 0 is an empty row. Then, for each bit
// of m in channel order 0..3, an event byte E: bits 0-5 the note (0 none, 1-36 = C-1 ... B-3),
// bit 6 = an instrument byte (1-31) follows, bit 7 = an effect follows as two bytes, command
// (0x0-0xF, the MOD effect numbers) then parameter. E = 0 is invalid. The rows must total 64
// and the block's bytes be consumed exactly.
#include <algorithm>
#include <cstring>

#include "kit/internal.h"

namespace glimbor::kit::detail {
namespace {

// ProTracker periods, finetune 0, C-1 ... B-3.
inline constexpr std::array<std::uint16_t, 36> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

inline constexpr std::uint8_t kMaskBits = 0x0F;
inline constexpr int kRepeatShift = 4;
inline constexpr std::uint8_t kNoteBits = 0x3F;
inline constexpr std::uint8_t kHasInstrument = 0x40;
inline constexpr std::uint8_t kHasEffect = 0x80;
inline constexpr std::uint8_t kEffectSpeed = 0xF;
inline constexpr std::uint8_t kFirstTempo = 0x20;  // Fxx from here on sets the tempo

inline constexpr std::size_t kTitleBytes = 20;
inline constexpr std::size_t kSampleNameBytes = 22;
inline constexpr std::size_t kSampleHeaderBytes = 30;
inline constexpr std::size_t kCellBytes = 4;
inline constexpr std::size_t kPatternBytes = kRows * kChannels * kCellBytes;
inline constexpr char kTag[] = "M.K.";

struct Cell {
  std::uint8_t note = 0;  // 0 or 1-36
  std::uint8_t instrument = 0;
  std::uint8_t command = 0;
  std::uint8_t parameter = 0;
};
using Pattern = std::array<std::array<Cell, kChannels>, kRows>;

bool decode_pattern(std::span<const std::uint8_t> data, std::size_t instruments, Pattern& out,
                    std::string& error) {
  out = Pattern{};
  std::size_t at = 0;
  int row = 0;
  auto next = [&](std::uint8_t& b) {
    if (at >= data.size()) return false;
    b = data[at++];
    return true;
  };
  while (row < kRows) {
    std::uint8_t r = 0;
    if (!next(r)) {
      error = "its data ends after " + std::to_string(row) + " rows";
      return false;
    }
    const std::uint8_t mask = r & kMaskBits;
    for (int c = 0; c < kChannels; ++c) {
      if ((mask & (1 << c)) == 0) continue;
      std::uint8_t e = 0;
      Cell& cell = out[row][c];
      if (!next(e)) {
        error = "its data ends inside row " + std::to_string(row);
        return false;
      }
      cell.note = e & kNoteBits;
      if (e == 0 || cell.note > kPeriods.size()) {
        error = "row " + std::to_string(row) + " has an invalid event";
        return false;
      }
      if ((e & kHasInstrument) != 0 &&
          (!next(cell.instrument) || cell.instrument == 0 || cell.instrument > instruments)) {
        error = "row " + std::to_string(row) + " names an invalid instrument";
        return false;
      }
      if ((e & kHasEffect) != 0 &&
          (!next(cell.command) || !next(cell.parameter) || cell.command > kEffectSpeed)) {
        error = "row " + std::to_string(row) + " has an invalid effect";
        return false;
      }
    }
    row += 1 + (r >> kRepeatShift);
  }
  if (row != kRows) {
    error = "its rows total " + std::to_string(row) + ", not 64";
    return false;
  }
  if (at != data.size()) {
    error = "bytes left over after its 64 rows: " + std::to_string(data.size() - at);
    return false;
  }
  return true;
}

void put_be16(std::vector<std::uint8_t>& f, std::size_t at, std::size_t v) {
  f[at] = static_cast<std::uint8_t>(v >> 8);
  f[at + 1] = static_cast<std::uint8_t>(v);
}

}  // namespace

bool read_header(const std::uint8_t* header, ModuleParts& parts, std::string& error) {
  if (std::memcmp(header + image::kId, kTag, 4) != 0) {
    error = "its ID is not M.K.";
    return false;
  }
  if (load16(header + image::kChannelCount) != kChannels) {
    error = "it has " + std::to_string(load16(header + image::kChannelCount)) + " channels, not 4";
    return false;
  }
  const auto* name = reinterpret_cast<const char*>(header + image::kSongName);
  parts.name.assign(name, std::find(name, name + image::kSongNameBytes, '\0'));
  for (int c = 0; c < kChannels; ++c) {
    parts.panning[c] = static_cast<std::int8_t>(header[image::kPanning + c]);
  }
  return true;
}

bool convert_module(const ModuleParts& parts, ConvertedModule& out, std::string& error) {
  out = ConvertedModule{};
  if (parts.orders.empty() || parts.orders.size() > kMaxOrders) {
    error = "the song length is " + std::to_string(parts.orders.size()) + ", not 1-128";
    return false;
  }
  if (parts.samples.size() > kMaxSamples) {
    error = "it has " + std::to_string(parts.samples.size()) + " instruments, more than 31";
    return false;
  }
  if (parts.patterns.empty() || parts.patterns.size() > kMaxPatterns) {
    error = "it has " + std::to_string(parts.patterns.size()) + " patterns, not 1-64";
    return false;
  }
  const std::uint8_t last = *std::max_element(parts.orders.begin(), parts.orders.end());
  if (last >= parts.patterns.size()) {
    error = "the order list names pattern " + std::to_string(last) + ", which does not exist";
    return false;
  }
  std::vector<Pattern> patterns(parts.patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (!decode_pattern(parts.patterns[i], parts.samples.size(), patterns[i], error)) {
      error = "pattern " + std::to_string(i) + ": " + error;
      return false;
    }
  }
  for (std::size_t j = 0; j < parts.samples.size(); ++j) {
    const ModuleSample& s = parts.samples[j];
    if (s.volume > 64 || (s.loop && (s.loop_start >= s.loop_end || s.loop_end > s.bytes.size()))) {
      error = "instrument " + std::to_string(j + 1) + " has an invalid volume or loop";
      return false;
    }
  }

  // Only the patterns up to the highest one the order list names are stored.
  const std::size_t stored = std::size_t{last} + 1;
  std::size_t size =
      kTitleBytes + kMaxSamples * kSampleHeaderBytes + 2 + kMaxOrders + 4 + stored * kPatternBytes;
  for (const ModuleSample& s : parts.samples) size += (s.bytes.size() + 1) / 2 * 2;
  std::vector<std::uint8_t>& f = out.file;
  f.assign(size, 0);

  std::memcpy(f.data(), parts.name.data(), std::min(parts.name.size(), kTitleBytes));
  for (std::size_t j = 0; j < parts.samples.size(); ++j) {
    const ModuleSample& s = parts.samples[j];
    const std::size_t h = kTitleBytes + j * kSampleHeaderBytes + kSampleNameBytes;
    std::memcpy(f.data() + h - kSampleNameBytes, s.name.data(),
                std::min(s.name.size(), kSampleNameBytes));
    put_be16(f, h, (s.bytes.size() + 1) / 2);
    f[h + 2] = s.finetune & 0x0F;
    f[h + 3] = s.volume;
    const std::size_t loop_words = s.loop ? (s.loop_end - s.loop_start) / 2 : 0;
    put_be16(f, h + 4, loop_words > 0 ? s.loop_start / 2 : 0);
    put_be16(f, h + 6, std::max<std::size_t>(loop_words, 1));
  }
  for (std::size_t j = parts.samples.size(); j < kMaxSamples; ++j) {
    put_be16(f, kTitleBytes + j * kSampleHeaderBytes + kSampleNameBytes + 6, 1);
  }
  std::size_t at = kTitleBytes + kMaxSamples * kSampleHeaderBytes;
  f[at++] = static_cast<std::uint8_t>(parts.orders.size());
  f[at++] = 0;  // restart position: the song loops to order 0
  std::copy(parts.orders.begin(), parts.orders.end(), f.begin() + static_cast<std::ptrdiff_t>(at));
  at += kMaxOrders;
  std::memcpy(f.data() + at, kTag, 4);
  at += 4;
  for (std::size_t i = 0; i < stored; ++i) {
    for (const auto& row : patterns[i]) {
      for (const Cell& c : row) {
        const std::uint16_t period = c.note == 0 ? 0 : kPeriods[c.note - 1];
        f[at] = static_cast<std::uint8_t>((c.instrument & 0xF0) | (period >> 8));
        f[at + 1] = static_cast<std::uint8_t>(period);
        f[at + 2] = static_cast<std::uint8_t>(((c.instrument & 0x0F) << 4) | c.command);
        f[at + 3] = c.parameter;
        at += kCellBytes;
      }
    }
  }
  for (const ModuleSample& s : parts.samples) {
    // MOD samples are signed: flip the sign bit of the unsigned bytes.
    for (std::uint8_t b : s.bytes) f[at++] = static_cast<std::uint8_t>(b ^ 0x80);
    at += s.bytes.size() % 2;
  }

  out.tempo_requests.resize(patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    for (int r = 0; r < kRows; ++r) {
      std::uint8_t tempo = 0;
      for (const Cell& c : patterns[i][r]) {
        if (c.command == kEffectSpeed && c.parameter >= kFirstTempo) tempo = c.parameter;
      }
      out.tempo_requests[i][r] = tempo;
    }
  }
  return true;
}

}  // namespace glimbor::kit::detail

namespace glimbor::kit {

std::vector<std::uint8_t> export_module_file(std::span<const std::uint8_t> stored_image,
                                             std::string* error) {
  std::string why;
  std::vector<std::uint8_t> copy(stored_image.begin(), stored_image.end());
  ModuleLayout layout;
  detail::ModuleParts parts;
  detail::ConvertedModule converted;
  if (!walk_module_image(copy, layout, &why) || !detail::read_header(copy.data(), parts, why)) {
    if (error != nullptr) *error = "invalid module: " + why;
    return {};
  }
  const std::uint8_t* b = copy.data();
  parts.orders = std::span<const std::uint8_t>(b + layout.orders, layout.song_length);
  for (std::size_t p : layout.patterns) parts.patterns.emplace_back(b + p + 2, load16(b + p));
  for (std::uint16_t j = 0; j < layout.instrument_count; ++j) {
    const std::uint8_t* record = b + layout.instruments + image::kInstrumentBytes * j;
    detail::ModuleSample& s = parts.samples.emplace_back();
    // The record's text (the bytes the player does not read) names the sample, as trackers
    // show it; records without a sample carry text too.
    const auto* text = reinterpret_cast<const char*>(record);
    s.name.assign(text, std::find(text, text + image::kSample, '\0'));
    if (layout.samples[j] == ModuleLayout::kNoSample) continue;
    const std::span<std::uint8_t> bytes(copy.data() + layout.samples[j],
                                        load16(record + image::kSampleLength));
    delta_decode(bytes);
    s.bytes = bytes;
    s.loop_start = load16(record + image::kLoopStart);
    s.loop_end = load16(record + image::kLoopEnd);
    s.loop = record[image::kLoopFlag] == 1;
    s.volume = record[image::kVolume];
    s.finetune = record[image::kFinetune];
  }
  if (!detail::convert_module(parts, converted, why)) {
    if (error != nullptr) *error = "invalid module: " + why;
    return {};
  }
  return std::move(converted.file);
}

}  // namespace glimbor::kit
