/*
 * Serialises a song and its instruments into one growing byte vector. Instruments are first
 * checked and sorted into numbered slots, so the later passes for records, used flags and samples
 * run in the same number order, whatever order the caller gave. Offsets are taken from the
 * vector's size just before a part is appended, so moving a part moves its offsets with it.
 */
#include "tools/modgen/module_image.h"

#include <algorithm>
#include <stdexcept>

#include "tools/modgen/pattern_packer.h"

namespace glimbor::modgen {

namespace {

// Low byte first: 0x1234 is stored as 34 12, and higher bits are dropped. It overwrites in place,
// so b must already reach past at + 1.
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::size_t value) {
  b[at] = static_cast<std::uint8_t>(value & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void append16(std::vector<std::uint8_t>& b, std::size_t value) {
  b.push_back(static_cast<std::uint8_t>(value & 0xFF));
  b.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

}  // namespace

std::vector<std::uint8_t> delta_code(const std::vector<std::uint8_t>& samples) {
  std::vector<std::uint8_t> out;
  out.reserve(samples.size());
  std::uint8_t previous = 0;
  for (auto s : samples) {
    // The cast wraps the difference: samples 128, 130, 127 give 128, 2, 253.
    out.push_back(static_cast<std::uint8_t>(s - previous));
    previous = s;
  }
  return out;
}

ModuleImage build_module_image(const Song& song, const std::vector<Instrument>& instruments) {
  // Slot 0 stays empty so that instrument numbers index directly; the pointers refer to the
  // caller's vector.
  std::vector<const Instrument*> slot(kInstrumentRecords + 1, nullptr);
  for (const auto& inst : instruments) {
    const int n = inst.recipe.instrument;
    // The range tests come first, so slot[n] is not read with a bad number.
    if (n < 1 || n > kInstrumentRecords || slot[n] != nullptr)
      throw std::runtime_error("instrument " + std::to_string(n) + " given twice or out of range");
    if (inst.samples.size() != static_cast<std::size_t>(inst.recipe.length))
      throw std::runtime_error("instrument " + std::to_string(n) + ": sample length mismatch");
    slot[n] = &inst;
  }

  ModuleImage image;
  auto& b = image.bytes;
  b.assign(kHeaderBytes, 0);
  b[0] = 'M';
  b[1] = '.';
  b[2] = 'K';
  b[3] = '.';
  put16(b, kHeaderWord04, 1);
  std::copy(song.name.begin(), song.name.end(), b.begin() + kHeaderName);
  put16(b, kHeaderSongLength, song.order.size());
  put16(b, kHeaderInstruments, kInstrumentRecords);
  put16(b, kHeaderPatterns, song.patterns.size());
  put16(b, kHeaderChannels, kChannels);
  for (int c = 0; c < kChannels; ++c)
    b[kHeaderPanning + c] = static_cast<std::uint8_t>(song.panning[c]);

  b.insert(b.end(), song.order.begin(), song.order.end());

  for (int n = 1; n <= kInstrumentRecords; ++n) {
    std::vector<std::uint8_t> record(kRecordBytes, 0);
    if (const Instrument* inst = slot[n]) {
      const Recipe& r = inst->recipe;
      std::copy(r.name.begin(), r.name.end(), record.begin());
      put16(record, kRecordLength, static_cast<std::size_t>(r.length));
      if (r.loop) {
        put16(record, kRecordLoopStart, static_cast<std::size_t>(r.loop_start));
        put16(record, kRecordLoopEnd, static_cast<std::size_t>(r.loop_end));
        record[kRecordLoopFlag] = 1;
      }
      record[kRecordVolume] = static_cast<std::uint8_t>(r.volume);
    }
    b.insert(b.end(), record.begin(), record.end());
  }

  for (const auto& pattern : song.patterns) {
    const auto packed = pack_pattern(pattern);
    // The offset is that of the length word; the packed data starts 2 bytes later, and the length
    // leaves those 2 bytes out.
    image.pattern_offsets.push_back(b.size());
    image.packed_lengths.push_back(packed.size());
    append16(b, packed.size());
    b.insert(b.end(), packed.begin(), packed.end());
  }

  // This condition must agree with the skip in the sample loop below, or a flag would announce
  // samples that are not there. A record with text but length 0 gets flag 0.
  for (int n = 1; n <= kInstrumentRecords; ++n)
    b.push_back(slot[n] != nullptr && slot[n]->recipe.length > 0 ? kInstrumentUsed : 0);

  for (int n = 1; n <= kInstrumentRecords; ++n) {
    if (slot[n] == nullptr || slot[n]->recipe.length == 0) continue;
    image.sample_offsets.push_back(b.size());
    // Coding starts again from 0 for each instrument, so its samples can be decoded without those
    // before them.
    const auto coded = delta_code(slot[n]->samples);
    b.insert(b.end(), coded.begin(), coded.end());
  }
  return image;
}

}  // namespace glimbor::modgen
