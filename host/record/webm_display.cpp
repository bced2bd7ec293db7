// Exact display sizes in a WebM header, written over the rounded ones in place.
#include "host/record/webm_display.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace glimbor::host {

namespace {
// The track header lies before the first cluster, within the file's first few kilobytes.
constexpr std::size_t kHeaderBytes = 1 << 16;
constexpr std::array<std::uint8_t, 2> kDisplayWidthId = {0x54, 0xB0};
constexpr std::array<std::uint8_t, 2> kDisplayHeightId = {0x54, 0xBA};
constexpr std::array<std::uint8_t, 4> kClusterId = {0x1F, 0x43, 0xB6, 0x75};
// A one-byte EBML size: 0x80 | length.
constexpr std::uint8_t kSizeMarker = 0x80;
constexpr std::size_t kMaxValueBytes = 8;

struct Element {
  std::size_t value = 0;   // offset of the value's first byte
  std::size_t length = 0;  // its bytes
};

// The unsigned element with this id and value at offset at, if it is there.
bool element_at(const std::vector<std::uint8_t>& bytes, std::size_t at,
                const std::array<std::uint8_t, 2>& id, std::uint64_t value, Element& found) {
  if (at + 3 > bytes.size() || bytes[at] != id[0] || bytes[at + 1] != id[1]) return false;
  const std::size_t length = bytes[at + 2] ^ kSizeMarker;
  if (length == 0 || length > kMaxValueBytes || at + 3 + length > bytes.size()) return false;
  std::uint64_t stored = 0;
  for (std::size_t i = 0; i < length; ++i) stored = stored << 8 | bytes[at + 3 + i];
  if (stored != value) return false;
  found = {at + 3, length};
  return true;
}

// Writes value big-endian into the element's bytes; false when it does not fit.
bool put(std::vector<std::uint8_t>& bytes, const Element& e, std::uint64_t value) {
  if (e.length < kMaxValueBytes && (value >> (8 * e.length)) != 0) return false;
  for (std::size_t i = 0; i < e.length; ++i) {
    bytes[e.value + e.length - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  return true;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

bool set_webm_display_size(const std::string& file, int rounded_width, int height, int width,
                           int display_height, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(file.c_str(), "r+b"));
  const auto failed = [&] {
    error = std::string("cannot write the display size: ") + std::strerror(errno);
    return false;
  };
  if (!f) return failed();
  std::vector<std::uint8_t> bytes(kHeaderBytes);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f.get()));
  const auto cluster =
      std::search(bytes.begin(), bytes.end(), kClusterId.begin(), kClusterId.end());
  const auto header = static_cast<std::size_t>(cluster - bytes.begin());
  for (std::size_t at = 0; at < header; ++at) {
    Element w;
    Element h;
    if (!element_at(bytes, at, kDisplayWidthId, static_cast<std::uint64_t>(rounded_width), w) ||
        !element_at(bytes, w.value + w.length, kDisplayHeightId, static_cast<std::uint64_t>(height),
                    h)) {
      continue;
    }
    if (!put(bytes, w, static_cast<std::uint64_t>(width)) ||
        !put(bytes, h, static_cast<std::uint64_t>(display_height))) {
      return true;  // no room: the rounded size stays
    }
    const std::size_t first = w.value;
    const std::size_t count = h.value + h.length - first;
    if (std::fseek(f.get(), static_cast<long>(first), SEEK_SET) != 0 ||
        std::fwrite(bytes.data() + first, 1, count, f.get()) != count ||
        std::fflush(f.get()) != 0) {
      return failed();
    }
    return true;
  }
  return true;
}

}  // namespace glimbor::host
