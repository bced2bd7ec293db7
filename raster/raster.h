// The 2D raster library: spans, lines, circles, triangles, blits, the bitmap font, palettes and
// the Animator image readers. Every FrameBuffer is a 64 KiB segment and every pixel offset is
// formed in 16-bit unsigned arithmetic, so no operation can reach outside its buffer.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "hal/hal.h"

namespace glimbor {

// --- Frame buffers and spans. ---
std::int16_t abs_value(std::int16_t v);
void copy_block(std::uint8_t* dst, const std::uint8_t* src, std::uint16_t count);
void fill_block(std::uint8_t* dst, std::uint8_t value, std::uint16_t count);
void put_pixel(std::int16_t x, std::int16_t y, std::int16_t colour, FrameBuffer& buf);
std::uint16_t get_pixel(std::int16_t x, std::int16_t y, const FrameBuffer& buf);
void draw_span(std::int16_t x, std::int16_t y, std::int16_t length, std::int32_t colour,
               FrameBuffer& buf);
void draw_span_clipped(std::int16_t x, std::int16_t y, std::int16_t length, std::int32_t colour,
                       FrameBuffer& buf);
void draw_ramp_span(std::int16_t x, std::int16_t y, std::int16_t length, std::int32_t colour,
                    FrameBuffer& buf);
void fill_square(std::int16_t x, std::int16_t y, std::int16_t size, std::int16_t colour,
                 FrameBuffer& buf);
void fill_square_clipped(std::int16_t x, std::int16_t y, std::int16_t size, std::int16_t colour,
                         FrameBuffer& buf);

// --- Lines, circles, integer sine tables (256 x sin/cos of whole degrees 0 ... 360). ---
extern const std::array<std::int16_t, 361> IntSin;
extern const std::array<std::int16_t, 361> IntCos;
void draw_line(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
               std::int16_t colour, FrameBuffer& buf);
void fill_circle(std::int16_t cx, std::int16_t cy, std::int16_t r, std::int16_t colour,
                 FrameBuffer& buf);

// --- Triangle fillers. ---
void fill_triangle_flat(float xP, std::int16_t yP, float xQ, std::int16_t yQ, float xR,
                        std::int16_t yR, std::int16_t colour, FrameBuffer& buf);
void fill_triangle_gouraud(std::int32_t xP, std::int32_t yP, std::int32_t cP, std::int32_t xQ,
                           std::int32_t yQ, std::int32_t cQ, std::int32_t xR, std::int32_t yR,
                           std::int32_t cR, FrameBuffer& buf);
void fill_triangle_textured(std::int32_t xP, std::int32_t yP, std::int32_t xQ, std::int32_t yQ,
                            std::int32_t xR, std::int32_t yR, std::int32_t uP, std::int32_t vP,
                            std::int32_t uQ, std::int32_t vQ, std::int32_t uR, std::int32_t vR,
                            const FrameBuffer& texture, FrameBuffer& buf);
void draw_gouraud_span(std::int16_t x_from, std::int16_t col_from, std::int16_t x_to,
                       std::int16_t col_to, std::int16_t y, FrameBuffer& buf);
void draw_textured_span(std::int16_t x_from, std::int16_t x_to, std::int16_t y, std::int16_t u_from,
                        std::int16_t v_from, std::int16_t u_to, std::int16_t v_to,
                        const FrameBuffer& texture, FrameBuffer& buf);

// --- Blits. A packed image is w x h bytes, row after row; an image record is the block that
// draw_image_record reads. ---
void blit_rect(std::span<const std::uint8_t> src, std::int16_t x, std::int16_t y, std::int16_t w,
               std::int16_t h, FrameBuffer& dst);
void blit_rect_keyed(std::span<const std::uint8_t> src, std::int16_t x, std::int16_t y,
                     std::int16_t w, std::int16_t h, FrameBuffer& dst, std::uint8_t key);
void grab_rect(std::span<std::uint8_t> dst, std::int16_t x, std::int16_t y, std::int16_t w,
               std::int16_t h, const FrameBuffer& src);
void blit_mask_colour(std::span<const std::uint8_t> src, std::int16_t x, std::int16_t y,
                      std::int16_t w, std::int16_t h, FrameBuffer& dst, std::uint8_t colour,
                      std::uint8_t key);
void draw_image_record(std::span<const std::uint8_t> image, std::int16_t x, std::int16_t y,
                       FrameBuffer& buf);

// --- The bitmap font: 26 x 50 glyph cells in a 320 x 154 image. ---
inline constexpr int kGlyphWidth = 26;
inline constexpr int kGlyphHeight = 50;
struct GlyphOrigin {
  std::int16_t x = 0;
  std::int16_t y = 0;
};
extern std::array<GlyphOrigin, 30> GlyphOrigins;
void init_glyph_table();
void draw_glyph(std::uint8_t ch, std::int16_t x, std::int16_t y, std::uint8_t colour,
                FrameBuffer& buf);
void draw_text(const char* text, std::int16_t x, std::int16_t y, FrameBuffer& buf,
               std::uint8_t colour, std::int8_t mode);

// --- Palette operations. ---
extern std::array<std::uint8_t, 770> PaletteShadow;
void set_palette_faded(const std::uint8_t* palette, std::int16_t amount);
void rotate_palette();

// --- Animator image and palette readers. ---
bool load_cel_palette(const char* name, std::uint32_t position);
bool load_cel_image(const char* name, std::int16_t x, std::int16_t y, FrameBuffer& buf,
                    std::uint32_t position, std::uint8_t transparent);

}  // namespace glimbor
