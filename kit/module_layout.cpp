// Walking a module image: where its order list, instrument records, pattern blocks, used flags
// and sample bytes lie, with every part checked to end inside the image.
#include "kit/kit.h"

namespace glimbor::kit {
namespace {

// The result is false in every case, so a failed check can report and leave in one statement; with
// a null error the text is dropped.
bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

}  // namespace

// One cursor moves through the parts in their stored order, and each advance is compared with size
// before anything behind it is read. On failure layout keeps the parts found up to then, so its
// contents count only after a true result.
bool walk_module_image(std::span<const std::uint8_t> bytes, ModuleLayout& layout,
                       std::string* error) {
  layout = ModuleLayout{};
  const std::size_t size = bytes.size();
  if (size < image::kHeaderBytes) return fail(error, "the image is shorter than its header");
  const std::uint8_t* b = bytes.data();
  layout.song_length = load16(b + image::kSongLength);
  layout.instrument_count = load16(b + image::kInstrumentCount);
  layout.pattern_count = load16(b + image::kPatternCount);

  std::size_t cursor = image::kHeaderBytes;
  layout.orders = cursor;
  cursor += layout.song_length;
  if (cursor > size) return fail(error, "the order list runs past the end of the image");
  layout.instruments = cursor;
  cursor += image::kInstrumentBytes * layout.instrument_count;
  if (cursor > size) return fail(error, "the instrument records run past the end of the image");
  for (std::uint16_t i = 0; i < layout.pattern_count; ++i) {
    // The two length bytes must lie inside the image before load16 reads them.
    if (cursor + 2 > size) {
      return fail(error, "pattern " + std::to_string(i) + " starts past the end of the image");
    }
    layout.patterns.push_back(cursor);
    // A block is its length word plus that many bytes: length 6 at offset 100 moves the cursor to
    // 108.
    cursor += 2 + std::size_t{load16(b + cursor)};
    if (cursor > size) {
      return fail(error, "pattern " + std::to_string(i) + " runs past the end of the image");
    }
  }
  layout.used_flags = cursor;
  cursor += layout.instrument_count;
  if (cursor > size) return fail(error, "the used flags run past the end of the image");
  for (std::uint16_t j = 0; j < layout.instrument_count; ++j) {
    const std::uint8_t* record = b + layout.instruments + image::kInstrumentBytes * j;
    const std::uint16_t length = load16(record + image::kSampleLength);
    // Such an instrument takes no bytes here, but its entry keeps samples[j] matched to record j.
    if (b[layout.used_flags + j] != image::kUsed || length == 0) {
      layout.samples.push_back(ModuleLayout::kNoSample);
      continue;
    }
    layout.samples.push_back(cursor);
    cursor += length;
    if (cursor > size) {
      return fail(error, "the sample of instrument " + std::to_string(j + 1) +
                             " runs past the end of the image");
    }
  }
  layout.end = cursor;
  return true;
}

// Each byte becomes the running sum modulo 256, in place: 5, 3, 254 turns into 5, 8, 6. A second
// call would sum them again.
void delta_decode(std::span<std::uint8_t> bytes) {
  std::uint8_t sum = 0;
  for (std::uint8_t& b : bytes) {
    sum = static_cast<std::uint8_t>(sum + b);
    b = sum;
  }
}

}  // namespace glimbor::kit
