// relink_module and unlink_module: making the module image playable in place (its pointers,
// the table of pattern addresses, the decoded and registered samples) and releasing what that
// obtained from the kit.
#include <string>

#include "hal/hal.h"

namespace glimbor {
namespace {

// Turns the offsets that a walk of the image finds into far pointers written back into the image.
// relink_module fills the header pointers, a pattern table allocated from the kit, and a sample
// pointer and handle for each instrument that has a sample. The image carries the state between
// the two functions: unlink_module reads the table pointer and the handles back from it, so it
// needs a relinked image.
inline constexpr int kSampleType8BitUnsigned = 1;
inline constexpr int kUseBytesInPlace = 0;
inline constexpr std::size_t kFarPointerBytes = 4;

void check(int result) {
  if (result != 0) music_error_exit(result);
}

[[noreturn]] void invalid(const std::string& why) {
  music_error_exit(static_cast<int>(KitError::invalid_module), why);
}

std::span<std::uint8_t> mapped_image(ModuleImage* image) {
  std::span<std::uint8_t> bytes = kit::mapped_bytes_from(image);
  if (bytes.empty()) invalid("the module is not in the kit's memory");
  return bytes;
}

}  // namespace

ModuleImage* relink_module(ModuleImage* image, kit::ModulePlayer* player) {
  namespace im = kit::image;
  // The walk is checked first, so that no part of the image is read or written outside it.
  kit::ModuleLayout layout;
  std::string why;
  if (!kit::walk_module_image(mapped_image(image), layout, &why)) invalid(why);

  kit::store32(image + im::kPlayer, kit::module_player_address(player));
  kit::store32(image + im::kOrders, kit::far_pointer(image + layout.orders));
  kit::store32(image + im::kInstruments, kit::far_pointer(image + layout.instruments));
  void* table = nullptr;
  // One 4-byte far pointer for each pattern, so 10 patterns take 40 bytes.
  check(music_alloc(static_cast<std::uint32_t>(kFarPointerBytes * layout.pattern_count), &table));
  kit::store32(image + im::kPatternTable, kit::far_pointer(table));
  auto* entries = static_cast<std::uint8_t*>(table);
  for (std::size_t i = 0; i < layout.patterns.size(); ++i) {
    kit::store32(entries + kFarPointerBytes * i, kit::far_pointer(image + layout.patterns[i]));
  }
  kit::store32(image + im::kUsedFlags, kit::far_pointer(image + layout.used_flags));
  for (std::size_t j = 0; j < layout.instrument_count; ++j) {
    std::uint8_t* record = image + layout.instruments + kModuleInstrumentBytes * j;
    // Handle 0 marks an instrument without a sample; unlink_module skips it.
    if (layout.samples[j] == kit::ModuleLayout::kNoSample) {
      kit::store16(record + im::kHandle, 0);
      continue;
    }
    std::uint8_t* sample = image + layout.samples[j];
    const std::uint16_t length = kit::load16(record + im::kSampleLength);
    kit::store32(record + im::kSample, kit::far_pointer(sample));
    // Decoding overwrites the coded bytes, so relinking the same image again needs them restored
    // first. It comes before registration because the kit is told to use these bytes in place.
    kit::delta_decode({sample, length});
    check(music_add_instrument(
        sample, kSampleType8BitUnsigned, length, kit::load16(record + im::kLoopStart),
        kit::load16(record + im::kLoopEnd), record[im::kVolume], record[im::kLoopFlag],
        kUseBytesInPlace, reinterpret_cast<std::uint16_t*>(record + im::kHandle)));
  }
  return image;
}

// Call once for each relink_module: the table pointer and the handles stay in the image after
// their release.
void unlink_module(ModuleImage* image) {
  namespace im = kit::image;
  if (mapped_image(image).size() < kModuleHeaderBytes)
    invalid("the image is shorter than its header");
  check(music_free(kit::resolve_far_pointer(kit::load32(image + im::kPatternTable), 0)));
  const std::uint16_t count = kit::load16(image + im::kInstrumentCount);
  // Asks for the whole record array at once: 31 instruments of 64 bytes make 1984.
  const std::uint8_t* records = kit::resolve_far_pointer(kit::load32(image + im::kInstruments),
                                                         kModuleInstrumentBytes * count);
  if (records == nullptr) invalid("its instrument pointer is not valid");
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint16_t handle = kit::load16(records + kModuleInstrumentBytes * j + im::kHandle);
    if (handle != 0) check(music_remove_instrument(handle));
  }
}

}  // namespace glimbor
