// How the viewer colours a model: its palette, the texture of the textured mode, the base colours
// the renderer's shades start from, and the size the model is fitted to in each mode.
#pragma once

#include <cstdint>
#include <string>

#include "raster/raster.h"

namespace glimbor::host {

inline constexpr std::uint8_t kTextColour = 14;   // the overlay's text
inline constexpr std::uint8_t kShadowColour = 1;  // behind it
inline constexpr std::uint8_t kFirstShade = 16;   // 16 ... 255 run from dark to light

// The fitted model's radius in vertex units and its base colour for a render mode, given the
// largest face's doubled area for a model of radius 1 (flat shading grows with the area).
struct ModeFit {
  double radius;
  std::uint8_t base_colour;
};
ModeFit mode_fit(std::uint8_t mode, double largest_doubled_area_at_radius_one);
// The radius the model appears at on screen, in pixels.
inline constexpr double kScreenRadius = 90.0;
inline constexpr std::uint8_t kFixedColour = 170;

// Black, the overlay's two colours, white (the wireframe's colour 15), then the shade ramp with a
// slightly darker band every eight entries: on a surface shaded by depth the bands are contour
// lines that show its form.
void set_view_palette();
// Every face maps the same triangle of the texture (corners (0, 0), (127, 0), (0, 127)): a
// smooth ramp across it inside a dark outline, so faces show their edges without fine detail
// that would shimmer on small faces.
void fill_view_texture(FrameBuffer& texture);
inline constexpr std::int16_t kTextureSpan = 127;

const char* mode_name(std::uint8_t mode);

// Text in a 5 x 7 pixel font (capitals, digits and a few signs; small letters are drawn as
// capitals), each character 6 pixels wide, with a shadow one pixel down and right.
void draw_small_text(FrameBuffer& buf, int x, int y, const std::string& text);

}  // namespace glimbor::host
