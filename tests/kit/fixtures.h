// Small module images built in the tests, and a kit session on a virtual clock.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "hal/hal.h"
#include "kit/kit.h"
#include "tests/kit/fake_clock.h"

namespace glimbor::testing {

struct FixtureInstrument {
  std::uint8_t flag = 1;
  std::vector<std::uint8_t> stored;  // delta-coded sample bytes, present when used
  std::uint16_t length = 0;          // the record's length field
  std::uint16_t loop_start = 0;
  std::uint16_t loop_end = 0;
  std::uint8_t loop = 0;
  std::uint8_t volume = 64;
};

// Delta coding, the way the stored image holds samples.
inline std::vector<std::uint8_t> delta_encode(const std::vector<std::uint8_t>& values) {
  std::vector<std::uint8_t> out;
  std::uint8_t previous = 0;
  for (std::uint8_t v : values) {
    out.push_back(static_cast<std::uint8_t>(v - previous));
    previous = v;
  }
  return out;
}

// A used instrument holding a square wave of length bytes.
inline FixtureInstrument square_instrument(std::uint16_t length, std::uint8_t volume = 64) {
  std::vector<std::uint8_t> values(length);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = (i / 16) % 2 ? 200 : 56;
  FixtureInstrument ins;
  ins.stored = delta_encode(values);
  ins.length = length;
  ins.volume = volume;
  return ins;
}

// 64 packed rows: row 0 holds the given events (channel mask, then the event bytes), the
// other 63 are empty.
inline std::vector<std::uint8_t> pattern_with(std::uint8_t mask,
                                              const std::vector<std::uint8_t>& events) {
  std::vector<std::uint8_t> p;
  p.reserve(events.size() + 4);  // room up front: GCC 12 misreads growing inserts as overflows
  p.push_back(static_cast<std::uint8_t>(0xF0 | mask));
  p.insert(p.end(), events.begin(), events.end());
  p.insert(p.end(), {0xF0, 0xF0, 0xF0});
  return p;
}

struct FixtureModule {
  std::vector<std::uint8_t> orders{0};
  std::vector<FixtureInstrument> instruments;
  std::vector<std::vector<std::uint8_t>> patterns{pattern_with(0, {})};
  std::uint16_t channels = 4;

  std::vector<std::uint8_t> build() const {
    std::size_t total = kit::image::kHeaderBytes + orders.size();
    for (const FixtureInstrument& ins : instruments) {
      total += kit::image::kInstrumentBytes + 1 + ins.stored.size();
    }
    for (const auto& p : patterns) total += 2 + p.size();
    std::vector<std::uint8_t> b(kit::image::kHeaderBytes, 0);
    b.reserve(total);  // as in pattern_with
    std::memcpy(b.data(), "M.K.", 4);
    kit::store16(&b[0x04], 1);
    std::memcpy(&b[kit::image::kSongName], "Fixture", 7);
    kit::store16(&b[kit::image::kSongLength], static_cast<std::uint16_t>(orders.size()));
    kit::store16(&b[kit::image::kInstrumentCount], static_cast<std::uint16_t>(instruments.size()));
    kit::store16(&b[kit::image::kPatternCount], static_cast<std::uint16_t>(patterns.size()));
    kit::store16(&b[kit::image::kChannelCount], channels);
    const std::int8_t pans[4] = {-64, 64, 64, -64};
    std::memcpy(&b[kit::image::kPanning], pans, 4);
    b.insert(b.end(), orders.begin(), orders.end());
    for (const FixtureInstrument& ins : instruments) {
      std::vector<std::uint8_t> r(kit::image::kInstrumentBytes, 0);
      std::memcpy(r.data(), "leftover text", 13);
      kit::store16(&r[kit::image::kSampleLength], ins.length);
      kit::store16(&r[kit::image::kLoopStart], ins.loop_start);
      kit::store16(&r[kit::image::kLoopEnd], ins.loop_end);
      r[kit::image::kLoopFlag] = ins.loop;
      r[kit::image::kVolume] = ins.volume;
      b.insert(b.end(), r.begin(), r.end());
    }
    for (const auto& p : patterns) {
      b.push_back(static_cast<std::uint8_t>(p.size()));
      b.push_back(static_cast<std::uint8_t>(p.size() >> 8));
      b.insert(b.end(), p.begin(), p.end());
    }
    for (const FixtureInstrument& ins : instruments) b.push_back(ins.flag);
    for (const FixtureInstrument& ins : instruments) {
      b.insert(b.end(), ins.stored.begin(), ins.stored.end());
    }
    return b;
  }
};

// An image mapped into the kit's address space for the life of the object.
struct MappedImage {
  std::vector<std::uint8_t> bytes;
  explicit MappedImage(std::vector<std::uint8_t> image) : bytes(std::move(image)) {
    kit::map_memory(bytes);
  }
  ~MappedImage() { kit::unmap_memory(bytes.data()); }
  MappedImage(const MappedImage&) = delete;
  MappedImage& operator=(const MappedImage&) = delete;
  std::uint8_t* data() { return bytes.data(); }
  std::size_t offset_of(kit::FarPointer p) const {
    return kit::linear_address(p) - kit::linear_address(kit::far_pointer(bytes.data()));
  }
};

// A host's output that the test pulls by hand, with a chosen latency.
class ManualOutput final : public kit::AudioOutput {
 public:
  bool answers = true;
  bool paused = false;
  kit::Nanos delay = 0;
  std::function<void(std::span<std::int16_t>)> pull;
  bool open(int, std::function<void(std::span<std::int16_t>)> p) override {
    if (answers) pull = std::move(p);
    return answers;
  }
  void close() override { pull = nullptr; }
  kit::Nanos latency() const override { return delay; }
  void set_paused(bool p) override { paused = p; }
};

// The kit opened on a virtual clock with one device; what the capture device delivers is kept.
// adjust may change the setup before the kit opens.
class KitSession {
 public:
  explicit KitSession(kit::DeviceKind device, kit::AudioOutput* output = nullptr,
                      const std::function<void(kit::Setup&)>& adjust = {}) {
    kit::Setup setup;
    setup.scheduler = &clock;
    setup.device = device;
    setup.output = output;
    setup.capture = [this](std::span<const std::int16_t> stereo) {
      captured.insert(captured.end(), stereo.begin(), stereo.end());
    };
    if (adjust) adjust(setup);
    kit::configure(setup);
    music_set_defaults();
    music_init();
  }
  ~KitSession() {
    music_close();
    kit::set_limits({});
    music_script_information(nullptr);
  }
  KitSession(const KitSession&) = delete;
  KitSession& operator=(const KitSession&) = delete;

  MusicInfo info() {
    MusicInfo* i = nullptr;
    music_get_information(&i);
    return *i;
  }

  FakeClock clock;
  std::vector<std::int16_t> captured;
};

inline std::vector<std::uint8_t> stored_show_module() {
  return {assets::StoredModuleImage.begin(), assets::StoredModuleImage.end()};
}

// A module relinked and playing on a session's device; stopped and unlinked at the end.
class Playing {
 public:
  explicit Playing(std::vector<std::uint8_t> stored) : image_(std::move(stored)) {
    relink_module(image_.data(), music_four_channel_player());
    music_play_module(image_.data(), 0);
  }
  ~Playing() {
    music_stop_module(image_.data());
    unlink_module(image_.data());
  }
  Playing(const Playing&) = delete;
  Playing& operator=(const Playing&) = delete;

 private:
  MappedImage image_;
};

// Rows played since order 0, row 0 (while the song has not looped).
inline int rows_from_start(const MusicInfo& info) {
  return info.position * 64 + info.row;
}

inline constexpr kit::Nanos kMs = 1'000'000;
inline constexpr kit::Nanos kSec = 1'000'000'000;

}  // namespace glimbor::testing
