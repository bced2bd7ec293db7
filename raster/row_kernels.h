// The inner loops of the spans, the masked blit and the textured span over one run of bytes that
// does not cross the segment's end. Each has a portable form (whole 64-bit words or a block of
// texel offsets) and, where the target has SSE2, a vector form; both give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace glimbor::row_kernels {

// out[i] = colour where src[i] != key, else out[i] unchanged.
void mask_row_words(std::uint8_t* out, const std::uint8_t* src, std::size_t n, std::uint8_t colour,
                    std::uint8_t key);

// Texel j of a run from (u, v) stepping (du, dv) in 10.6 fixed point, all 16-bit:
// out[j] = texels[((v + j dv) >> 6) * 320 + ((u + j du) >> 6)], the offset taken modulo 65536.
void texel_run_block(std::uint8_t* out, const std::uint8_t* texels, std::uint16_t u,
                     std::uint16_t v, std::uint16_t du, std::uint16_t dv, std::size_t n);

#if defined(__SSE2__)
void mask_row_sse2(std::uint8_t* out, const std::uint8_t* src, std::size_t n, std::uint8_t colour,
                   std::uint8_t key);
void texel_run_sse2(std::uint8_t* out, const std::uint8_t* texels, std::uint16_t u, std::uint16_t v,
                    std::uint16_t du, std::uint16_t dv, std::size_t n);
#endif

inline void mask_row(std::uint8_t* out, const std::uint8_t* src, std::size_t n, std::uint8_t colour,
                     std::uint8_t key) {
#if defined(__SSE2__)
  mask_row_sse2(out, src, n, colour, key);
#else
  mask_row_words(out, src, n, colour, key);
#endif
}

inline void texel_run(std::uint8_t* out, const std::uint8_t* texels, std::uint16_t u,
                      std::uint16_t v, std::uint16_t du, std::uint16_t dv, std::size_t n) {
#if defined(__SSE2__)
  texel_run_sse2(out, texels, u, v, du, dv, n);
#else
  texel_run_block(out, texels, u, v, du, dv, n);
#endif
}

// Bytes colour, colour - 1, colour - 2, ... (modulo 256) from out on.
void falling_ramp(std::uint8_t* out, std::uint8_t colour, std::size_t n);

}  // namespace glimbor::row_kernels
