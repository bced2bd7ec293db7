// The four-channel module player: reads a relinked module image through its far pointers and
// the samples it registered, converts it to a standard module and hands it to the device.
#include <cstring>

#include "kit/internal.h"

namespace glimbor::kit {

// The address is what an image's player field must hold for relinked_parts to accept the image.
struct ModulePlayer {
  FarPointer address;
};

namespace {

inline constexpr std::uint16_t kFourChannelPlayerOffset = 0;
ModulePlayer four_channel_player{make_far_pointer(kPlayerSegment, kFourChannelPlayerOffset)};
inline constexpr std::uint8_t kMaxVolume = 64;

// One instance serves the calls below: playing is the module that music_stop_module acts on, info
// the record whose address music_get_information gives out, and script, when set, the source used
// instead of heard_now.
struct PlayerState {
  std::uint8_t* playing = nullptr;
  MusicInfo info;
  std::function<MusicInfo()> script;
};

PlayerState& state() {
  static PlayerState s;
  return s;
}

// Does not return, so callers go on to use what they checked without a further test.
[[noreturn]] void invalid(const std::string& why) {
  music_error_exit(static_cast<int>(KitError::invalid_module), why);
}

// field is the byte offset of a far pointer in the header; length bytes must be reachable through
// it, or the call ends in invalid.
const std::uint8_t* resolve(const std::uint8_t* header, std::size_t field, std::size_t length,
                            const char* what) {
  const std::uint8_t* p = resolve_far_pointer(load32(header + field), length);
  if (p == nullptr) invalid(std::string("its ") + what + " pointer is not valid");
  return p;
}

// The parts of a relinked image, every pointer checked against the kit's address space.
detail::ModuleParts relinked_parts(const std::uint8_t* module) {
  // This comes before any load from the header, which needs kHeaderBytes mapped bytes.
  if (mapped_bytes_from(module).size() < image::kHeaderBytes) {
    invalid("the module is not in the kit's memory");
  }
  const std::uint8_t* h = module;
  if (load32(h + image::kPlayer) != four_channel_player.address) {
    invalid("the module is not relinked for the four-channel player");
  }
  detail::ModuleParts parts;
  std::string why;
  if (!detail::read_header(h, parts, why)) invalid(why);
  const std::uint16_t song_length = load16(h + image::kSongLength);
  const std::uint16_t instruments = load16(h + image::kInstrumentCount);
  const std::uint16_t patterns = load16(h + image::kPatternCount);
  parts.orders = {resolve(h, image::kOrders, song_length, "order list"), song_length};
  const std::uint8_t* records =
      resolve(h, image::kInstruments, image::kInstrumentBytes * instruments, "instrument");
  const std::uint8_t* table =
      resolve(h, image::kPatternTable, 4 * std::size_t{patterns}, "pattern table");
  for (std::uint16_t i = 0; i < patterns; ++i) {
    const FarPointer block = load32(table + 4 * i);
    // The block is resolved twice because its size is stored inside it: first for the two length
    // bytes, then, once these can be read, for the whole. A length of 6 asks for 8 bytes.
    const std::uint8_t* length = resolve_far_pointer(block, 2);
    const std::uint8_t* data = length ? resolve_far_pointer(block, 2 + load16(length)) : nullptr;
    if (data == nullptr) invalid("pattern " + std::to_string(i) + " lies outside the module");
    parts.patterns.emplace_back(data + 2, load16(length));
  }
  for (std::uint16_t j = 0; j < instruments; ++j) {
    const std::uint8_t* r = records + image::kInstrumentBytes * j;
    // Added before the handle is tested, so an instrument with handle 0 still holds its place and
    // samples[j] stays with record j.
    detail::ModuleSample& s = parts.samples.emplace_back();
    const std::uint16_t handle = load16(r + image::kHandle);
    if (handle == 0) continue;
    const detail::Instrument* ins = detail::find_instrument(handle);
    if (ins == nullptr) {
      music_error_exit(static_cast<int>(KitError::invalid_handle),
                       "instrument " + std::to_string(j + 1));
    }
    s.bytes = {ins->bytes, ins->length};
    s.loop_start = ins->loop_start;
    s.loop_end = ins->loop_end;
    s.loop = ins->loop;
    s.volume = ins->volume;
    // Finetune comes from the image's record, while the bytes, loop and volume come from the
    // registered instrument.
    s.finetune = r[image::kFinetune];
  }
  return parts;
}

}  // namespace

FarPointer module_player_address(const ModulePlayer* player) {
  return player == nullptr ? 0 : player->address;
}

}  // namespace glimbor::kit

namespace glimbor {

kit::ModulePlayer* music_four_channel_player() {
  return &kit::four_channel_player;
}

// Extra channels are for sound effects, which the show does not play; they are not mixed.
int music_play_module(std::uint8_t* module, int /*extra_channels*/) {
  using namespace kit;
  if (!detail::device_open()) music_error_exit(static_cast<int>(KitError::not_initialised));
  const detail::ModuleParts parts = relinked_parts(module);
  detail::ConvertedModule converted;
  std::string why;
  if (!detail::convert_module(parts, converted, why)) invalid(why);
  if (!detail::start_module(converted, parts.panning, why)) {
    music_error_exit(static_cast<int>(KitError::device_failure), why);
  }
  // Set only after start_module has succeeded, since music_stop_module compares its argument with
  // this pointer.
  state().playing = module;
  return 0;
}

int music_stop_module(std::uint8_t* module) {
  using namespace kit;
  if (!detail::device_open()) music_error_exit(static_cast<int>(KitError::not_initialised));
  // A module other than the one playing is left alone, and the call still returns 0.
  if (module == state().playing) {
    detail::stop_module();
    state().playing = nullptr;
  }
  return 0;
}

// The caller gets a pointer to the one shared record, so the next call overwrites what it points
// to.
int music_get_information(MusicInfo** info) {
  auto& s = kit::state();
  s.info = s.script ? s.script() : kit::detail::heard_now();
  *info = &s.info;
  return 0;
}

// Gives the record as the latest music_get_information left it, without asking the source again.
const MusicInfo& music_last_information() {
  return kit::state().info;
}

// An empty source brings heard_now back.
void music_script_information(std::function<MusicInfo()> source) {
  kit::state().script = std::move(source);
}

int music_set_update_rate(std::uint16_t rate) {
  kit::detail::set_update_rate(rate);
  return 0;
}

int music_set_master_volume(std::uint8_t volume) {
  // Larger values are cut to the limit: 200 sets 64.
  kit::detail::set_volume(std::min(volume, kit::kMaxVolume));
  return 0;
}

}  // namespace glimbor
