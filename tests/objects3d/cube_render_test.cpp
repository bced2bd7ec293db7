// The show's textured cube, rendered at several attitudes and checked against a projection
// computed here in double precision: which faces face the viewer, and which quarter of the
// texture shows at points inside each of them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "assets/assets.h"
#include "objects3d/objects3d.h"

namespace glimbor {
namespace {

constexpr std::uint8_t kBackground = 0xEE;
constexpr std::uint8_t kOutsideRect = 0x40;

// The texture rectangle of every side, columns 1-160 and rows 1-100, in four quarters.
std::uint8_t quarter_colour(double u, double v) {
  return static_cast<std::uint8_t>((u < 80 ? 1 : 3) + (v < 50 ? 0 : 1));
}

std::unique_ptr<FrameBuffer> make_texture() {
  auto t = std::make_unique<FrameBuffer>();
  t->fill(kOutsideRect);
  for (int v = 1; v <= 100; ++v) {
    for (int u = 1; u <= 160; ++u) (*t)[u + 320 * v] = quarter_colour(u, v);
  }
  return t;
}

struct Point {
  double x, y;
};

// Screen position of a model vertex for the attitude (a, b, c), before the centre is added.
Point project(const std::array<std::int16_t, 3>& v, int a, int b, int c) {
  const double step = 2 * std::numbers::pi / 256;
  const double sa = std::sin(a * step), ca = std::cos(a * step);
  const double sb = std::sin(b * step), cb = std::cos(b * step);
  const double sc = std::sin(c * step), cc = std::cos(c * step);
  const double x = v[0], y = v[1], z = v[2];
  return {x * (sb * sc * sa + cb * ca) + y * (cc * sa) + z * (cb * sc * sa - sb * ca),
          x * (sb * ca * sc - cb * sa) + y * (cc * ca) + z * (cb * ca * sc + sb * sa)};
}

double twice_area(Point p, Point q, Point r) {
  return (p.x - q.x) * (p.y - r.y) - (p.x - r.x) * (p.y - q.y);
}

std::array<double, 3> barycentric(Point p, Point q, Point r, Point s) {
  const double d = twice_area(p, q, r);
  return {twice_area(s, q, r) / d, twice_area(p, s, r) / d, twice_area(p, q, s) / d};
}

// The cube scene's texture values: even faces (1,100) (1,1) (160,1), odd (1,100) (160,1) (160,100).
std::array<std::int16_t, 72> cube_texture_values() {
  std::array<std::int16_t, 72> values{};
  for (int f = 0; f < 12; ++f) {
    const std::array<std::int16_t, 6> even{1, 100, 1, 1, 160, 1};
    const std::array<std::int16_t, 6> odd{1, 100, 160, 1, 160, 100};
    for (int k = 0; k < 6; ++k) values[6 * f + k] = (f % 2 == 0 ? even : odd)[k];
  }
  return values;
}

class CubeRender : public testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < 8; ++i) {
      const auto& v = assets::CubeVertices[i];
      vertices_[i] = Vertex3{v[0], v[1], v[2]};
    }
    for (std::size_t i = 0; i < 12; ++i) {
      const auto& f = assets::CubeFaces[i];
      faces_[i] = Face3{f[0], f[1], f[2]};
    }
    construct_object3d(&cube_);
    alloc_vertex_storage(&cube_, 8);
    alloc_face_storage(&cube_, 12);
    set_vertex_array(&cube_, vertices_.data());
    set_face_array(&cube_, faces_.data());
    set_render_mode(&cube_, 3);
    const auto values = cube_texture_values();
    set_texture_coords(&cube_, values.data(), get_face_count(&cube_));
  }
  void TearDown() override { destroy_object3d(&cube_, 2); }

  // Checks the picture of one cube drawn at (cx, cy) with the given scale divisor; returns the
  // number of faces the projection finds turned toward the viewer.
  int check_cube(const FrameBuffer& dest, int a, int b, int c, int cx, int cy, double divisor) {
    std::array<Point, 8> screen{};
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (std::size_t i = 0; i < 8; ++i) {
      const Point p = project(assets::CubeVertices[i], a, b, c);
      screen[i] = {p.x / divisor + cx, p.y / divisor + cy};
      left = std::min(left, screen[i].x), right = std::max(right, screen[i].x);
      top = std::min(top, screen[i].y), bottom = std::max(bottom, screen[i].y);
    }
    const auto values = cube_texture_values();
    int visible = 0, checked = 0;
    for (int f = 0; f < 12; ++f) {
      const auto& face = assets::CubeFaces[f];
      const Point p = screen[face[0]], q = screen[face[1]], r = screen[face[2]];
      const double area = twice_area(p, q, r) * divisor * divisor;
      if (area <= 0) continue;
      ++visible;
      const std::int16_t* uv = values.data() + 6 * f;
      const auto texel_at = [&](Point s) {
        const auto w = barycentric(p, q, r, s);
        const double u = w[0] * uv[0] + w[1] * uv[2] + w[2] * uv[4];
        const double v = w[0] * uv[1] + w[1] * uv[3] + w[2] * uv[5];
        const bool inside = w[0] > 0 && w[1] > 0 && w[2] > 0;
        return std::pair{inside, quarter_colour(u, v)};
      };
      const std::array<std::array<double, 3>, 4> samples{
          {{0.6, 0.2, 0.2}, {0.2, 0.6, 0.2}, {0.2, 0.2, 0.6}, {1.0 / 3, 1.0 / 3, 1.0 / 3}}};
      for (const auto& w : samples) {
        const Point s{w[0] * p.x + w[1] * q.x + w[2] * r.x, w[0] * p.y + w[1] * q.y + w[2] * r.y};
        const std::uint8_t expected = texel_at(s).second;
        // Only points that stay inside the face and in the same quarter when moved by up to 2.5
        // pixels: the fixed-point transform and the fillers' rounding stay within that.
        bool clear = true;
        for (const double dx : {-2.5, 2.5}) {
          for (const double dy : {-2.5, 2.5}) {
            const auto [inside, colour] = texel_at({s.x + dx, s.y + dy});
            clear = clear && inside && colour == expected;
          }
        }
        if (!clear) continue;
        ++checked;
        const int x = static_cast<int>(std::lround(s.x)), y = static_cast<int>(std::lround(s.y));
        EXPECT_EQ(dest[x + 320 * y], expected) << "face " << f << " at " << x << "," << y;
      }
    }
    EXPECT_GE(checked, visible) << "too few points could be checked";
    // Nothing drawn around the cube: the rows and columns just outside its extent stay clear.
    const int x0 = static_cast<int>(left) - 3, x1 = static_cast<int>(right) + 3;
    const int y0 = static_cast<int>(top) - 3, y1 = static_cast<int>(bottom) + 3;
    for (int x = x0; x <= x1; ++x) {
      EXPECT_EQ(dest[x + 320 * y0], kBackground) << x << "," << y0;
      EXPECT_EQ(dest[x + 320 * y1], kBackground) << x << "," << y1;
    }
    for (int y = y0; y <= y1; ++y) {
      EXPECT_EQ(dest[x0 + 320 * y], kBackground) << x0 << "," << y;
      EXPECT_EQ(dest[x1 + 320 * y], kBackground) << x1 << "," << y;
    }
    return visible;
  }

  std::array<Vertex3, 8> vertices_{};
  std::array<Face3, 12> faces_{};
  Object3D cube_;
};

struct Attitude {
  std::uint8_t a, b, c;
  int visible_faces;  // two per side turned toward the viewer
};

const Attitude kAttitudes[] = {
    {0, 0, 0, 2}, {0, 30, 0, 4}, {46, 23, 46, 6}, {10, 20, 30, 6}, {133, 70, 200, 6},
};

TEST_F(CubeRender, FullSizeAtTheScreenCentre) {
  const auto texture = make_texture();
  for (const Attitude& t : kAttitudes) {
    SCOPED_TRACE(testing::Message() << int{t.a} << "/" << int{t.b} << "/" << int{t.c});
    auto dest = std::make_unique<FrameBuffer>();
    dest->fill(kBackground);
    set_angles(&cube_, t.a, t.b, t.c);
    transform_object(&cube_, 0, 0, 0);
    set_position_and_scale(&cube_, 160, 100, 0.0f);
    render_object(&cube_, *dest, *texture);
    EXPECT_EQ(check_cube(*dest, t.a, t.b, t.c, 160, 100, 1.0), t.visible_faces);
  }
}

// The cube scene's pair: one transform, two renders at positions mirrored through (160, 100).
TEST_F(CubeRender, MirroredPairAtHalfSizeFromOneTransform) {
  const auto texture = make_texture();
  for (const Attitude& t : kAttitudes) {
    SCOPED_TRACE(testing::Message() << int{t.a} << "/" << int{t.b} << "/" << int{t.c});
    auto dest = std::make_unique<FrameBuffer>();
    dest->fill(kBackground);
    set_angles(&cube_, t.a, t.b, t.c);
    transform_object(&cube_, 0, 0, 0);
    set_position_and_scale(&cube_, 90, 80, 2.0f);
    render_object(&cube_, *dest, *texture);
    set_position_and_scale(&cube_, 320 - 90, 200 - 80, 2.0f);
    render_object(&cube_, *dest, *texture);
    EXPECT_EQ(check_cube(*dest, t.a, t.b, t.c, 90, 80, 2.0), t.visible_faces);
    EXPECT_EQ(check_cube(*dest, t.a, t.b, t.c, 230, 120, 2.0), t.visible_faces);
  }
}

}  // namespace
}  // namespace glimbor
