/*
 * Builds the GLSL source of the two shaders that draw the picture with the monitor look. The
 * fragment source is put together in order: the caller's version line, the default precisions, the
 * look's parameters printed as constants, then a fixed body that uses those constants by name. The
 * body works out each pixel alone, from three frame columns and the beam lines that reach it.
 * Nothing is compiled here and no state is kept between calls.
 */
#include "host/common/monitor_look_shader.h"

#include <cstdio>

#include "host/common/monitor_look.h"

namespace glimbor::host {

namespace {
// A GLSL float constant.
std::string constant(const char* name, double value) {
  char text[96];
  // The exponent form keeps a whole value a float literal: 3 becomes 3.000000000e+00, where a bare
  // 3 would be an int, which GLSL ES does not convert. Ten significant digits are more than a
  // 32-bit float can keep.
  std::snprintf(text, sizeof text, "const float %s = %.9e;\n", name, value);
  return text;
}

// The constants it uses but does not declare must stand before it under these exact names. In a
// picture 1600 wide a pixel spans 0.2 frame columns: column 7 starts at 1.4, so first is
// floor(1.5) - 1 = 0 and the taps are frame columns 0, 1 and 2. At the left edge first is -1,
// which texel reads as black.
constexpr const char* kBody = R"(
uniform sampler2D frame;
uniform vec4 picture;
out vec4 colour;

const float kPi = 3.14159265358979;

// The share of a raised cosine cos^2(pi d / 2w) / w (unit area) that lies below d.
vec3 below(vec3 d, vec3 w) {
  vec3 inside = 0.5 + (d / 2.0 + w / (2.0 * kPi) * sin(kPi * d / w)) / w;
  return mix(mix(inside, vec3(1.0), step(w, d)), vec3(0.0), step(d, -w));
}

// Its integral from -w to d.
float below_integral(float d, float w) {
  if (d <= -w) return 0.0;
  if (d >= w) return d;
  return 0.5 * (d + w) + (d * d - w * w) / (4.0 * w) - w / (2.0 * kPi * kPi) * (cos(kPi * d / w) + 1.0);
}

vec3 to_linear(vec3 c) {
  return mix(pow((c + 0.055) / 1.055, vec3(2.4)), c / 12.92, step(c, vec3(0.04045)));
}

vec3 to_srgb(vec3 l) {
  return mix(1.055 * pow(l, vec3(1.0 / 2.4)) - 0.055, l * 12.92, step(l, vec3(0.0031308)));
}

vec3 texel(int x, int y) {
  if (x < 0 || x >= kFrameWidth) return vec3(0.0);
  return to_linear(texelFetch(frame, ivec2(x, y), 0).rgb);
}

void main() {
  vec2 at = floor(gl_FragCoord.xy - picture.xy);
  float width = picture.z;
  float height = picture.w;
  float column = at.x;
  float row = height - 1.0 - at.y;

  // Across: the frame columns the drive signal's smear brings into this pixel's width.
  float pixel = float(kFrameWidth) / width;
  float u0 = column * pixel;
  float u1 = u0 + pixel;
  int first = int(floor(u0 + pixel / 2.0)) - 1;
  float weights[3];
  for (int t = 0; t < 3; ++t) {
    float j = float(first + t);
    weights[t] = (below_integral(u1 - j, kAcross) - below_integral(u0 - j, kAcross) -
                  below_integral(u1 - j - 1.0, kAcross) + below_integral(u0 - j - 1.0, kAcross)) /
                 pixel;
  }

  // Down, at each of those columns: each frame row's two beam lines over this pixel's height,
  // taken to the display's gamma; across: their mix by the weights.
  float band = float(kLines) / height;
  float v0 = row * band;
  float v1 = v0 + band;
  int lowest = max(0, int(floor((v0 - 2.0) / 2.0)));
  int highest = min(kFrameHeight - 1, int(floor((v1 + 1.0) / 2.0)));
  vec3 level = vec3(0.0);
  for (int t = 0; t < 3; ++t) {
    vec3 light = vec3(0.0);
    for (int r = lowest; r <= highest; ++r) {
      vec3 l = texel(first + t, r);
      vec3 w = kDark + (kBright - kDark) * l;
      float top = float(2 * r) + 0.5;
      vec3 share = below(vec3(v1 - top), w) - below(vec3(v0 - top), w) +
                   below(vec3(v1 - top - 1.0), w) - below(vec3(v0 - top - 1.0), w);
      light += l * share / (v1 - v0);
    }
    level += weights[t] * to_srgb(clamp(light, 0.0, 1.0));
  }

  // The phosphor stripes, where there is room for them: a gain on light, its root on levels.
  if (width >= kMaskMinPixels * kTriads) {
    float t0 = column * kTriads / width;
    float t1 = (column + 1.0) * kTriads / width;
    float whole = floor(t0);
    vec3 phase = vec3(0.5, 1.5, 2.5) / 3.0;
    vec3 a = 2.0 * kPi * (t0 - whole - phase);
    vec3 b = 2.0 * kPi * (t1 - whole - phase);
    level *= pow(1.0 + kDepth * (sin(b) - sin(a)) / (b - a), vec3(1.0 / kGamma));
  }
  colour = vec4(clamp(level, 0.0, 1.0), 1.0);
}
)";
}  // namespace

std::string monitor_look_fragment_shader(const std::string& version) {
  using namespace monitor;
  // GLSL wants the version line first, and ES fragment shaders have no default float precision, so
  // both precision lines must precede the first float constant.
  std::string source = version + "\nprecision highp float;\nprecision highp int;\n";
  source += "const int kFrameWidth = " + std::to_string(kFrameWidth) + ";\n";
  source += "const int kFrameHeight = " + std::to_string(kFrameHeight) + ";\n";
  source += "const int kLines = " + std::to_string(kLines) + ";\n";
  source += constant("kDark", kBeamHalfWidthDark);
  source += constant("kBright", kBeamHalfWidthBright);
  source += constant("kAcross", kBeamHalfWidthAcross);
  source += constant("kTriads", kMaskTriads);
  source += constant("kDepth", kMaskDepth);
  source += constant("kMaskMinPixels", kMaskMinPixelsPerTriad);
  source += constant("kGamma", kDisplayGamma);
  return source + kBody;
}

// Vertices 0, 1 and 2 give the corners (0, 0), (2, 0) and (0, 2), hence the positions (-1, -1),
// (3, -1) and (-1, 3); clipping cuts the triangle to the viewport. The literal's leading newline
// ends the version line.
std::string monitor_look_vertex_shader(const std::string& version) {
  return version + R"(
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
}

}  // namespace glimbor::host
