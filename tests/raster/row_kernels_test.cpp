// The row loops of every form against the byte-at-a-time rule, over random inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/row_kernels.h"

namespace glimbor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each call takes n draws from the shared generator, so the order of calls decides which inputs
// later trials see; n = 0 gives an empty vector and leaves the generator where it was.
Bytes random_bytes(std::mt19937& rng, std::size_t n) {
  Bytes b(n);
  for (auto& v : b) v = static_cast<std::uint8_t>(rng());
  return b;
}

using MaskRow = void (*)(std::uint8_t*, const std::uint8_t*, std::size_t, std::uint8_t,
                         std::uint8_t);

TEST(RowKernels, MaskRowMatchesTheByteRule) {
  std::vector<std::pair<const char*, MaskRow>> forms = {{"words", row_kernels::mask_row_words}};
#if defined(__SSE2__)
  forms.emplace_back("sse2", row_kernels::mask_row_sse2);
#endif
  std::mt19937 rng(13);
  for (const auto& [name, form] : forms) {
    // An SSE2 register holds 16 bytes, so lengths 0 ... 80 meet every remainder from 0 to 15 after
    // zero to four full registers.
    for (std::size_t n = 0; n <= 80; ++n) {
      for (int trial = 0; trial < 20; ++trial) {
        const auto key = static_cast<std::uint8_t>(rng());
        const auto colour = static_cast<std::uint8_t>(rng());
        // Sources of few values, so that key bytes are common; every other value also paints.
        Bytes src = random_bytes(rng, n);
        // About a quarter of the bytes become the key. The others lose their lowest bit: 7 gives
        // 6, 5 gives 4, 8 gives the key.
        for (auto& s : src) s = (s & 3) == 0 ? key : static_cast<std::uint8_t>(s ^ (s & 1));
        // A guard byte each side shows writes outside the row.
        Bytes out = random_bytes(rng, n + 2);
        // The old random content is the starting point, so a key pixel that gets painted shows up
        // as a mismatch too.
        Bytes expected = out;
        for (std::size_t i = 0; i < n; ++i) {
          if (src[i] != key) expected[i + 1] = colour;
        }
        form(out.data() + 1, src.data(), n, colour, key);
        ASSERT_EQ(out, expected) << name << " n=" << n << " key=" << int{key};
      }
    }
  }
}

using TexelRun = void (*)(std::uint8_t*, const std::uint8_t*, std::uint16_t, std::uint16_t,
                          std::uint16_t, std::uint16_t, std::size_t);

TEST(RowKernels, TexelRunMatchesSteppingOnePixelAtATime) {
  std::vector<std::pair<const char*, TexelRun>> forms = {{"block", row_kernels::texel_run_block}};
#if defined(__SSE2__)
  forms.emplace_back("sse2", row_kernels::texel_run_sse2);
#endif
  std::mt19937 rng(31);
  // 65536 texels give every 16-bit offset a byte to read.
  const Bytes texels = random_bytes(rng, 65536);
  for (const auto& [name, form] : forms) {
    for (int trial = 0; trial < 3000; ++trial) {
      const std::size_t n = rng() % 400;
      // Any 16-bit values: the offsets and the steps wrap.
      const auto u = static_cast<std::uint16_t>(rng());
      const auto v = static_cast<std::uint16_t>(rng());
      // Coordinates carry 6 fraction bits, so a step of 64 is one texel. The small steps run from
      // -64 to 64; the unsigned 0 - 64 is cut to 65472, which acts as -64 in 16-bit sums.
      const auto du = static_cast<std::uint16_t>(trial % 2 == 0 ? rng() : rng() % 129 - 64);
      const auto dv = static_cast<std::uint16_t>(trial % 3 == 0 ? rng() : rng() % 33 - 16);
      Bytes out = random_bytes(rng, n + 2);
      Bytes expected = out;
      std::uint16_t uu = u;
      std::uint16_t vv = v;
      for (std::size_t j = 0; j < n; ++j) {
        // The product is worked out in int and only then cut to 16 bits: row 1023, column 1023 is
        // 328383, which reads offset 703.
        expected[j + 1] = texels[static_cast<std::uint16_t>((vv >> 6) * 320 + (uu >> 6))];
        uu = static_cast<std::uint16_t>(uu + du);
        vv = static_cast<std::uint16_t>(vv + dv);
      }
      form(out.data() + 1, texels.data(), u, v, du, dv, n);
      ASSERT_EQ(out, expected) << name << " n=" << n << " du=" << du << " dv=" << dv;
    }
  }
}

TEST(RowKernels, FallingRampCountsDownThroughZero) {
  for (int colour = 0; colour < 256; colour += 7) {
    // The ramp repeats after 256 bytes, so the lengths sit around that period and go past it
    // twice. Colour 7 reaches 0 at index 7 and 255 at index 8.
    for (const std::size_t n : {0u, 1u, 2u, 255u, 256u, 257u, 300u, 700u}) {
      Bytes out(n + 2, 0xAA);
      Bytes expected = out;
      for (std::size_t i = 0; i < n; ++i) expected[i + 1] = static_cast<std::uint8_t>(colour - i);
      row_kernels::falling_ramp(out.data() + 1, static_cast<std::uint8_t>(colour), n);
      ASSERT_EQ(out, expected) << "colour=" << colour << " n=" << n;
    }
  }
}

}  // namespace
}  // namespace glimbor
