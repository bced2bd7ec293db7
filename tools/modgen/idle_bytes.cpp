#include "tools/modgen/idle_bytes.h"

namespace glimbor::modgen {

namespace {

constexpr std::uint8_t kPortaUp = 0x1;
constexpr std::uint8_t kPortaDown = 0x2;
constexpr std::uint8_t kVolumeSlide = 0xA;
constexpr std::uint8_t kSetVolume = 0xC;
constexpr std::uint8_t kExtended = 0xE;
constexpr std::uint8_t kPortaVolumeSlide = 0x5;
constexpr std::uint8_t kVibratoVolumeSlide = 0x6;
constexpr std::uint8_t kFineVolumeUp = 0xA;    // EAx
constexpr std::uint8_t kFineVolumeDown = 0xB;  // EBx
constexpr std::uint8_t kNoteCut = 0xC;         // ECx

// What is known of a channel's state within one pattern.
struct Channel {
  int instrument = 0;           // 0: not known
  bool default_volume = false;  // the volume is the instrument's own
  int volume = -1;              // -1: not known
};

bool changes_volume(const Event& e) {
  if (!e.has_effect) return false;
  const int x = e.param >> 4;
  switch (e.command) {
    case kVolumeSlide:
    case kPortaVolumeSlide:
    case kVibratoVolumeSlide:
      return true;
    case kExtended:
      return x == kFineVolumeUp || x == kFineVolumeDown || x == kNoteCut;
    default:
      return false;
  }
}

}  // namespace

std::vector<std::string> idle_bytes(const Song& song) {
  std::vector<std::string> found;
  for (std::size_t p = 0; p < song.patterns.size(); ++p) {
    std::array<Channel, kChannels> state{};
    for (int r = 0; r < kRowsPerPattern; ++r) {
      for (int c = 0; c < kChannels; ++c) {
        const Event& e = song.patterns[p].rows[r][c];
        Channel& ch = state[c];
        const auto say = [&](const std::string& what) {
          found.push_back("pattern " + std::to_string(p) + " row " + std::to_string(r) +
                          " channel " + std::to_string(c) + ": " + what);
        };
        const bool sets_volume = e.has_effect && e.command == kSetVolume;
        if (e.instrument != 0 && e.instrument == ch.instrument &&
            (ch.default_volume || sets_volume))
          say("instrument " + std::to_string(e.instrument) + " again changes nothing");
        if (sets_volume && e.instrument == 0 && ch.volume == e.param)
          say("the volume is already " + std::to_string(e.param));
        if (e.has_effect && e.param == 0 &&
            (e.command == kPortaUp || e.command == kPortaDown || e.command == kVolumeSlide))
          say("a slide of 0 does nothing");

        if (e.instrument != 0) {
          ch.instrument = e.instrument;
          ch.default_volume = true;
          ch.volume = -1;
        }
        if (sets_volume) {
          ch.default_volume = false;
          ch.volume = e.param;
        } else if (changes_volume(e)) {
          ch.default_volume = false;
          ch.volume = -1;
        }
      }
    }
  }
  return found;
}

}  // namespace glimbor::modgen
