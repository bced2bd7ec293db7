// The sound device's instrument table: a fixed number of handles and a limit on the sample
// bytes it holds ("soundcard memory", like the memory of a wavetable card); both limits are
// test hooks.
#include <vector>

#include "kit/internal.h"

namespace glimbor::kit::detail {
namespace {

// Registers samples and hands out handles, each one more than its slot's index, so 0 is never
// valid. Adding makes all its checks before it fills a slot; removal relies on find_instrument's
// test. slots and taken are resized and cleared together, and sample_bytes stays the sum of the
// taken slots' lengths.
inline constexpr int kSampleType8BitUnsigned = 1;
inline constexpr std::uint8_t kMaxVolume = 64;

struct Table {
  std::vector<Instrument> slots;  // slot h - 1 holds handle h
  std::vector<bool> taken;
  std::uint32_t sample_bytes = 0;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

const Instrument* find_instrument(std::uint16_t handle) {
  Table& t = table();
  // The order matters: 0 is refused before handle - 1 is used, and the size test guards the index
  // into taken.
  if (handle == 0 || handle > t.slots.size() || !t.taken[handle - 1]) return nullptr;
  return &t.slots[handle - 1];
}

void release_instruments() {
  Table& t = table();
  t.slots.clear();
  t.taken.clear();
  t.sample_bytes = 0;
}

}  // namespace glimbor::kit::detail

namespace glimbor {

int music_add_instrument(std::uint8_t* sample, int type, std::uint16_t length,
                         std::uint16_t loop_start, std::uint16_t loop_end, std::uint8_t volume,
                         std::uint8_t loop, int copy, std::uint16_t* handle) {
  using namespace kit;
  using namespace kit::detail;
  if (!device_open()) return static_cast<int>(KitError::not_initialised);
  // loop_end is exclusive: with length 100, a loop from 20 to 100 passes and 20 to 101 fails.
  if (type != kSampleType8BitUnsigned || handle == nullptr || (sample == nullptr && length > 0) ||
      volume > kMaxVolume || (loop != 0 && (loop_start >= loop_end || loop_end > length))) {
    return static_cast<int>(KitError::invalid_instrument);
  }
  Table& t = table();
  const std::uint16_t handles = kit::limits().instrument_handles;
  // Growing may move the slots, so pointers from find_instrument don't outlast it; a moved copy
  // vector keeps its buffer, so bytes stays valid.
  if (t.slots.size() < handles) {
    t.slots.resize(handles);
    t.taken.resize(handles, false);
  }
  std::size_t slot = 0;
  while (slot < handles && t.taken[slot]) ++slot;
  if (slot >= handles) return static_cast<int>(KitError::out_of_instrument_handles);
  // In-place samples count too. At the default limit of 262144, four samples of 65535 bytes leave
  // room for 4 more bytes.
  if (t.sample_bytes + length > kit::limits().soundcard_memory) {
    return static_cast<int>(KitError::out_of_soundcard_memory);
  }
  Instrument& ins = t.slots[slot];
  ins = Instrument{};
  if (copy != 0) {
    ins.copy.assign(sample, sample + length);
    ins.bytes = ins.copy.data();
  } else {
    // Not owned: the caller's buffer must outlive the registration.
    ins.bytes = sample;
  }
  ins.length = length;
  ins.loop_start = loop_start;
  ins.loop_end = loop_end;
  ins.volume = volume;
  ins.loop = loop != 0;
  t.taken[slot] = true;
  t.sample_bytes += length;
  kit::store16(reinterpret_cast<std::uint8_t*>(handle), static_cast<std::uint16_t>(slot + 1));
  return 0;
}

int music_remove_instrument(std::uint16_t handle) {
  using namespace kit;
  using namespace kit::detail;
  if (!device_open()) return static_cast<int>(KitError::not_initialised);
  if (find_instrument(handle) == nullptr) return static_cast<int>(KitError::invalid_handle);
  Table& t = table();
  // Must come before the reset, which zeroes length.
  t.sample_bytes -= t.slots[handle - 1].length;
  t.slots[handle - 1] = Instrument{};
  t.taken[handle - 1] = false;
  return 0;
}

}  // namespace glimbor
