// Pictures in time with the sound: a headless capture of the whole show (virtual time, the
// capture device), in which every stage change that the music marks (the opening's flashes,
// the credits' flash and words, the title fire's title and its burn-in) is first seen within
// one of its scene's frames after the onset of its note in the captured audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "hal/hal.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "raster/raster.h"
#include "show/show.h"

namespace glimbor::testing {
namespace {

constexpr int kRate = 44100;
constexpr double kRefresh = 1.0 / 70.086;
constexpr std::size_t kFramePixels = 64000;

// The pixels a word covers when the scene draws it, as offsets into the frame.
struct Word {
  std::string name;
  std::vector<std::uint16_t> pixels;
  std::uint8_t colour = 0;
};

Word word(const char* text, std::int16_t x, std::int16_t y, std::int8_t mode, std::uint8_t colour) {
  FrameBuffer scratch{};
  draw_text(text, x, y, scratch, colour, mode);
  Word w{text, {}, colour};
  for (std::size_t i = 0; i < kFramePixels; ++i) {
    if (scratch[i] == colour) w.pixels.push_back(static_cast<std::uint16_t>(i));
  }
  return w;
}

bool shows(const Word& w, const std::uint8_t* pixels) {
  return std::all_of(w.pixels.begin(), w.pixels.end(),
                     [&](std::uint16_t i) { return pixels[i] == w.colour; });
}

// What a presented frame shows of the marked events.
struct Seen {
  std::string scene;
  double time = 0;  // seconds since the audio began
  int flash = -1;   // the colour of a whole-screen flash
  std::vector<bool> words;
};

struct Capture {
  std::vector<float> audio;  // left + right
  std::vector<Seen> frames;
};

Capture capture_show() {
  Capture c;
  pc::Machine machine(pc::TimeKind::virtual_);
  install_machine(&machine);
  reset_runtime_rand();
  RetraceCounter = 0;
  init_glyph_table();
  const std::vector<Word> credits = {
      word("coded by:", 0, 74, 2, 255),  word("zamur", 0, 74, 2, 255),
      word("music by:", 0, 74, 2, 255),  word("kolvering", 0, 74, 2, 255),
      word("a", 0, 74, 2, 255),          word("lunaris", 0, 34, 2, 255),
      word("sorquelen", 0, 104, 2, 255), word("production", 0, 74, 2, 255)};
  const std::vector<Word> fire = {word("glimbor", 0, 70, 1, 150)};

  // Audio frame n is heard at audio_start + n / kRate: after every delivery, exactly
  // floor((now - audio_start) * kRate / 1e9) frames have arrived.
  pc::Nanos audio_start = -1;
  kit::Setup setup;
  setup.scheduler = &machine;
  setup.device = kit::DeviceKind::capture;
  setup.capture = [&](std::span<const std::int16_t> stereo) {
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
      c.audio.push_back(static_cast<float>(stereo[i]) + static_cast<float>(stereo[i + 1]));
    }
    if (audio_start < 0) {
      audio_start = machine.now() - static_cast<pc::Nanos>(c.audio.size()) * 1'000'000'000 / kRate;
    }
  };
  setup.seen_at = pc::field_seen_from;
  setup.set_text_mode = [&machine] { machine.bios_set_mode(pc::kModeText80x25); };
  kit::configure(setup);
  std::string scene;
  set_scene_observer([&](const char* name, bool started) { scene = started ? name : ""; });
  machine.set_display([&](const pc::Frame& f) {
    if (f.video_mode != pc::kModeGraphics320x200 || audio_start < 0) return;
    Seen s;
    s.scene = scene;
    s.time = static_cast<double>(f.time - audio_start) / 1e9;
    const std::uint8_t* p = f.pixels;
    if (std::all_of(p, p + kFramePixels, [p](std::uint8_t v) { return v == p[0]; })) {
      s.flash = p[0];
    }
    const std::vector<Word>* words = scene == "credits"      ? &credits
                                     : scene == "title_fire" ? &fire
                                                             : nullptr;
    if (words != nullptr) {
      for (const Word& w : *words) s.words.push_back(shows(w, p));
    }
    c.frames.push_back(s);
  });
  EXPECT_EQ(run_show(), 0);
  machine.set_display(nullptr);
  set_scene_observer(nullptr);
  install_machine(nullptr);
  return c;
}

// The onset nearest to t in the audio: among the half-millisecond steps within 60 ms of t,
// the one where the next 10 ms are loudest against the 30 ms before.
double onset_near(const std::vector<float>& audio, double t) {
  constexpr int kStep = kRate / 2000;
  constexpr int kAfter = kRate / 100;
  constexpr int kBefore = kRate * 3 / 100;
  const auto energy = [&](long from, long to) {
    double e = 0;
    for (long i = std::max(from, 0L); i < std::min(to, static_cast<long>(audio.size())); ++i) {
      e += static_cast<double>(audio[static_cast<std::size_t>(i)]) *
           audio[static_cast<std::size_t>(i)];
    }
    return e;
  };
  const long centre = static_cast<long>(t * kRate);
  long best = centre;
  double best_ratio = -1;
  for (long at = centre - kRate * 6 / 100; at <= centre + kRate * 6 / 100; at += kStep) {
    const double ratio =
        (energy(at, at + kAfter) / kAfter) / (energy(at - kBefore, at) / kBefore + 1.0);
    if (ratio > best_ratio) {
      best_ratio = ratio;
      best = at;
    }
  }
  return static_cast<double>(best) / kRate;
}

struct Event {
  std::string what;
  double seen = 0;   // seconds since the audio began
  double frame = 0;  // the scene's frame period, seconds
};

std::vector<Event> marked_events(const Capture& c) {
  std::vector<Event> events;
  const std::vector<std::string> credit_words = {"coded by:", "zamur",   "music by:", "kolvering",
                                                 "a",         "lunaris", "sorquelen", "production"};
  std::vector<bool> word_was(credit_words.size());
  bool title_seen = false;
  bool title_was = false;
  int flash_was = -1;
  for (const Seen& s : c.frames) {
    // A flash stays up until the scene next copies a frame: it counts where it begins.
    const bool flash_begins = s.flash >= 0 && s.flash != flash_was;
    flash_was = s.flash;
    if (s.scene == "opening" && flash_begins && s.flash == 127) {
      events.push_back(
          {events.empty() ? "opening's first flash" : "opening flash", s.time, kRefresh});
    }
    if (s.scene == "credits") {
      if (flash_begins && s.flash == 255) {
        events.push_back({"credits flash", s.time, 2 * kRefresh});
      }
      for (std::size_t i = 0; i < s.words.size() && s.flash < 0; ++i) {
        if (s.words[i] && !word_was[i]) {
          events.push_back({"credits \"" + credit_words[i] + "\"", s.time, 2 * kRefresh});
        }
        word_was[i] = s.words[i];
      }
    }
    if (s.scene == "title_fire" && !s.words.empty()) {
      if (s.words[0] && !title_was && !title_seen) {
        events.push_back({"title fire: title", s.time, 2 * kRefresh});
        title_seen = true;
      }
      if (!s.words[0] && title_was) events.push_back({"title fire: burn-in", s.time, 2 * kRefresh});
      title_was = s.words[0];
    }
  }
  return events;
}

TEST(AvSync, MarkedStageChangesAreSeenWithinAFrameOfTheirNotes) {
  const Capture c = capture_show();
  const std::vector<Event> events = marked_events(c);
  // Six flashes in the opening (its start, three on rows of position 1, positions 2 and 3),
  // the credits' two flashes (its start, its first change of position) and eight words, the
  // title fire's title and its burn-in.
  std::vector<std::string> kinds;
  for (const Event& e : events) kinds.push_back(e.what);
  ASSERT_EQ(events.size(), 6u + 2u + 8u + 2u) << ::testing::PrintToString(kinds);
  for (const Event& e : events) {
    const double onset = onset_near(c.audio, e.seen);
    const double offset = e.seen - onset;
    std::printf("%-28s seen %8.3f s  onset %8.3f s  offset %+6.1f ms (%+.2f refreshes)\n",
                e.what.c_str(), e.seen, onset, offset * 1e3, offset / kRefresh);
    // The show's first picture comes with the music's first note, after the set-up and the
    // first retrace: no stage change that the music times.
    if (&e == &events.front()) continue;
    EXPECT_GT(offset, -e.frame) << e.what << " at " << e.seen << " s";
    EXPECT_LT(offset, e.frame) << e.what << " at " << e.seen << " s";
  }
}

}  // namespace
}  // namespace glimbor::testing
