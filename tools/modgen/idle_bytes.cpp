#include "tools/modgen/idle_bytes.h"

#include <algorithm>
#include <array>

namespace glimbor::modgen {

namespace {

constexpr std::uint8_t kPortaUp = 0x1;
constexpr std::uint8_t kPortaDown = 0x2;
constexpr std::uint8_t kTonePorta = 0x3;
constexpr std::uint8_t kSetSpeed = 0xF;
constexpr std::uint8_t kVolumeSlide = 0xA;
constexpr std::uint8_t kSetVolume = 0xC;
constexpr std::uint8_t kExtended = 0xE;
constexpr std::uint8_t kPortaVolumeSlide = 0x5;
constexpr std::uint8_t kVibratoVolumeSlide = 0x6;
constexpr std::uint8_t kFineVolumeUp = 0xA;    // EAx
constexpr std::uint8_t kFineVolumeDown = 0xB;  // EBx
constexpr std::uint8_t kNoteCut = 0xC;         // ECx

constexpr int kFirstTempo = 0x20;  // Fxx from here on sets the tempo, not the ticks per row
constexpr int kDefaultTicksPerRow = 6;

// ProTracker periods, finetune 0, C-1 ... B-3.
constexpr std::array<int, 36> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// What is known of a channel's state within one pattern.
struct Channel {
  int instrument = 0;           // 0: not known
  bool default_volume = false;  // the volume is the instrument's own
  int volume = -1;              // -1: not known
  int period = 0;               // 0: not known
  int target = 0;               // tone portamento: the period it slides to
  int slide_speed = 0;          // 0: not known
  int slide_row = -1;           // the row a slide started on, while it is on its way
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
    int ticks_per_row = kDefaultTicksPerRow;  // unless the pattern sets its own speed
    const auto slide_short = [&](int row, int c) {
      found.push_back("pattern " + std::to_string(p) + " row " + std::to_string(row) + " channel " +
                      std::to_string(c) + ": the slide stops short of its note");
    };
    for (int r = 0; r < kRowsPerPattern; ++r) {
      for (const Event& e : song.patterns[p].rows[r]) {
        if (e.has_effect && e.command == kSetSpeed && e.param != 0 && e.param < kFirstTempo)
          ticks_per_row = e.param;
      }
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

        // Tone portamento: 3xx slides toward its note by xx each tick after the first; 300
        // keeps sliding. Sliding once the note is reached does nothing, and a slide that stops
        // short leaves the channel off its note.
        if (e.has_effect && e.command == kTonePorta) {
          if (e.note != 0) ch.target = kPeriods[e.note - 1];
          if (e.param != 0) ch.slide_speed = e.param;
          // A slide whose start lies before this pattern cannot be judged.
          const bool known = ch.period != 0 && ch.target != 0 && ch.slide_speed != 0;
          if (known && ch.period == ch.target) {
            say("the slide has already reached its note");
          } else if (known && ch.slide_row < 0) {
            ch.slide_row = r;
          }
          if (known) {
            const int step = ch.slide_speed * (ticks_per_row - 1);
            ch.period = ch.period > ch.target ? std::max(ch.target, ch.period - step)
                                              : std::min(ch.target, ch.period + step);
            if (ch.period == ch.target) ch.slide_row = -1;
          }
        } else {
          if (ch.slide_row >= 0) slide_short(ch.slide_row, c);
          ch.slide_row = -1;
          if (e.note != 0) ch.period = kPeriods[e.note - 1];
        }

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
    for (int c = 0; c < kChannels; ++c) {
      if (state[c].slide_row >= 0) slide_short(state[c].slide_row, c);
    }
  }
  return found;
}

}  // namespace glimbor::modgen
