#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "objects3d/objects3d.h"

namespace glimbor {
namespace {

constexpr std::uint8_t kBackground = 0xEE;

std::unique_ptr<FrameBuffer> make_buffer(std::uint8_t fill) {
  auto b = std::make_unique<FrameBuffer>();
  b->fill(fill);
  return b;
}

std::uint8_t at(const FrameBuffer& b, int x, int y) {
  return b[static_cast<std::size_t>(x + 320 * y)];
}

// An object that reads its transformed corners straight from `corners` (the renderer works on the
// transformed array only) with one face per corner triple.
class Mesh {
 public:
  Mesh(std::vector<Vertex3> corners, std::vector<Face3> faces, std::uint8_t mode) {
    construct_object3d(&obj_);
    alloc_vertex_storage(&obj_, static_cast<std::uint16_t>(corners.size()));
    alloc_face_storage(&obj_, static_cast<std::uint16_t>(faces.size()));
    std::copy(corners.begin(), corners.end(), obj_.transformed);
    std::copy(faces.begin(), faces.end(), obj_.faces);
    set_render_mode(&obj_, mode);
  }
  ~Mesh() { destroy_object3d(&obj_, 2); }
  Object3D* get() { return &obj_; }
  Object3D* operator->() { return &obj_; }

  std::vector<int> order() const { return {obj_.order, obj_.order + obj_.face_count}; }

 private:
  Object3D obj_;
};

Mesh one_triangle(Vertex3 p, Vertex3 q, Vertex3 r, std::uint8_t mode) {
  return Mesh({p, q, r}, {{0, 1, 2}}, mode);
}

bool untouched(const FrameBuffer& b) {
  return std::all_of(b.begin(), b.end(), [](std::uint8_t v) { return v == kBackground; });
}

TEST(Render, AreaSignDecidesWhichFacesAreDrawn) {
  struct Case {
    Vertex3 p, q, r;
    bool drawn;
  };
  const Case cases[] = {
      {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, true},   // area 100
      {{0, 0, 0}, {0, 10, 0}, {10, 0, 0}, false},  // -100: counter-clockwise
      {{0, 0, 0}, {5, 5, 0}, {10, 10, 0}, false},  // 0: in a line
      {{10, 0, 0}, {0, 10, 0}, {0, 0, 0}, true},   // the first case, corners rotated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.q.x << "," << c.q.y << " / " << c.r.x << "," << c.r.y);
    Mesh mesh = one_triangle(c.p, c.q, c.r, 4);
    mesh->fixed_colour = 9;
    auto dest = make_buffer(kBackground);
    auto texture = make_buffer(0);
    render_object(mesh.get(), *dest, *texture);
    EXPECT_EQ(!untouched(*dest), c.drawn);
    if (c.drawn) {
      EXPECT_EQ(at(*dest, 161, 105), 9);
      EXPECT_EQ(at(*dest, 166, 106), kBackground);
    }
  }
}

TEST(Render, DepthIsTheTruncatedAverageOfA16BitSum) {
  struct Case {
    std::int16_t z0, z1, z2;
    std::int16_t depth;
  };
  const Case cases[] = {
      {1, 1, 2, 1},
      {-1, -1, -2, -1},
      {20000, 20000, 20000, -1845},  // 60000 wraps to -5536
      {-30000, -30000, 5, 1847},     // -59995 wraps to 5541
  };
  for (const Case& c : cases) {
    Mesh mesh = one_triangle({0, 0, c.z0}, {1, 0, c.z1}, {0, 1, c.z2}, 2);
    compute_face_depths(mesh.get());
    EXPECT_EQ(mesh->depths[0], c.depth) << c.z0 << " " << c.z1 << " " << c.z2;
  }
}

TEST(Render, SortLeavesTiesInTheOrderOfItsExactProcedure) {
  struct Case {
    std::vector<std::int16_t> depths;
    std::vector<int> order;
  };
  const Case cases[] = {
      {{5, 5, 5}, {2, 1, 0}},       {{5, 5}, {1, 0}},
      {{3, 1, 2}, {1, 2, 0}},       {{7, 3, 7, 1}, {3, 1, 0, 2}},
      {{0, 0, 0, 0}, {2, 3, 0, 1}}, {{-4}, {0}},
  };
  for (const Case& c : cases) {
    const auto n = static_cast<std::uint16_t>(c.depths.size());
    Mesh mesh(std::vector<Vertex3>(3), std::vector<Face3>(n), 0);
    std::copy(c.depths.begin(), c.depths.end(), mesh->depths);
    for (std::int16_t i = 0; i < n; ++i) mesh->order[i] = i;
    sort_faces_by_depth(mesh.get(), 0, static_cast<std::int16_t>(n - 1));
    EXPECT_EQ(mesh.order(), c.order) << testing::PrintToString(c.depths);
  }
}

TEST(Render, SortOfALargeMeshIsAscendingAndKeepsDepthsWithTheirFaces) {
  // More faces than the 16-bit position sum of the middle pivot could hold.
  constexpr std::uint16_t kFaces = 40000;
  Mesh mesh(std::vector<Vertex3>(3), std::vector<Face3>(kFaces), 5);
  std::mt19937 random(7);
  std::vector<std::int16_t> depths(kFaces);
  for (auto& d : depths) d = static_cast<std::int16_t>(random() % 64);  // many ties
  std::copy(depths.begin(), depths.end(), mesh->depths);
  for (std::size_t i = 0; i < kFaces; ++i) mesh->order[i] = static_cast<std::int16_t>(i);
  sort_faces_by_depth(mesh.get(), 0, 32767);  // the int16 range the interface can name
  EXPECT_TRUE(std::is_sorted(mesh->depths, mesh->depths + 32768));

  // The renderer sorts all of them; the faces are degenerate so nothing is drawn.
  auto dest = make_buffer(kBackground);
  // Depths come from the corners, so give each face its own corners: three per face.
  Mesh big(std::vector<Vertex3>(3 * 300), std::vector<Face3>(kFaces), 5);
  for (std::size_t f = 0; f < kFaces; ++f) {
    const auto k = static_cast<std::int16_t>(3 * (f % 300));
    big->faces[f] = Face3{k, static_cast<std::int16_t>(k + 1), static_cast<std::int16_t>(k + 2)};
  }
  for (std::size_t v = 0; v < 3 * 300; ++v) {
    big->transformed[v] = Vertex3{0, 0, static_cast<std::int16_t>(random() % 200)};
  }
  render_object(big.get(), *dest, *dest);
  EXPECT_TRUE(std::is_sorted(big->depths, big->depths + kFaces));
  std::vector<bool> seen(kFaces);
  for (std::size_t i = 0; i < kFaces; ++i) {
    const auto f = static_cast<std::uint16_t>(big->order[i]);
    ASSERT_LT(f, kFaces);
    ASSERT_FALSE(seen[f]);
    seen[f] = true;
    const Face3& face = big->faces[f];
    const int sum =
        big->transformed[face.a].z + big->transformed[face.b].z + big->transformed[face.c].z;
    ASSERT_EQ(big->depths[i], sum / 3);
  }
  EXPECT_TRUE(untouched(*dest));
}

// Two faces over the same screen triangle, told apart by their texture: the one drawn last shows.
TEST(Render, FacesAreDrawnInSortedOrderWithTheDeepestLast) {
  struct Case {
    std::int16_t z_face0, z_face1;
    std::uint8_t visible;
  };
  // Equal depths are drawn as faces 1, 0; otherwise the larger depth is drawn last.
  const Case cases[] = {{0, 0, 10}, {5, 0, 10}, {0, 5, 11}, {-3, -2, 11}};
  for (const Case& c : cases) {
    Mesh mesh({{0, 0, c.z_face0},
               {40, 0, c.z_face0},
               {0, 40, c.z_face0},
               {0, 0, c.z_face1},
               {40, 0, c.z_face1},
               {0, 40, c.z_face1}},
              {{0, 1, 2}, {3, 4, 5}}, 3);
    mesh->tex_coords[0] = FaceTexCoords{0, 0, 0, 0, 0, 0};     // texel (0, 0): colour 10
    mesh->tex_coords[1] = FaceTexCoords{10, 0, 10, 0, 10, 0};  // texel (10, 0): colour 11
    auto texture = make_buffer(0);
    (*texture)[0] = 10;
    (*texture)[10] = 11;
    auto dest = make_buffer(kBackground);
    render_object(mesh.get(), *dest, *texture);
    EXPECT_EQ(at(*dest, 165, 110), c.visible) << c.z_face0 << " " << c.z_face1;
  }
}

// Corners p, q, r = (-101, -20), (101, -20), (0, 40) in wireframe: the line p-q lies on one row and
// shows where both corners landed.
TEST(Render, ScaleDividesAndTruncatesTowardZeroAfterTheAreaTest) {
  struct Case {
    float scale;
    int row, left, right;
  };
  const Case cases[] = {
      {2.0f, 90, 110, 210},                        // -50.5 and 50.5 truncate to -50 and 50
      {1.0f, 80, 59, 261},   {0.0f, 80, 59, 261},  // no scaling
      {-1.0f, 120, 59, 261},  // turned over on screen but still drawn: the area is unscaled
      {3.0f, 94, 127, 193},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    Mesh mesh = one_triangle({-101, -20, 0}, {101, -20, 0}, {0, 40, 0}, 0);
    set_position_and_scale(mesh.get(), 160, 100, c.scale);
    auto dest = make_buffer(0);
    render_object(mesh.get(), *dest, *dest);
    EXPECT_EQ(at(*dest, c.left, c.row), 15);
    EXPECT_EQ(at(*dest, c.right, c.row), 15);
    EXPECT_EQ(at(*dest, c.left - 1, c.row), 0);
    EXPECT_EQ(at(*dest, c.right + 1, c.row), 0);
  }
}

TEST(Render, ModesShadeByAreaDepthOrFixedColour) {
  struct Case {
    std::uint8_t mode;
    Vertex3 q, r;  // p is (0, 0, z)
    std::int16_t z;
    std::uint8_t base, fixed;
    int x, y;  // a pixel well inside, centre (160, 100) added
    std::uint8_t colour;
  };
  const Case cases[] = {
      {1, {20, 0, 0}, {0, 32, 0}, 0, 0, 0, 165, 110, 10},         // area 640 >> 6
      {1, {7, 0, 0}, {0, 9, 0}, 0, 0, 0, 161, 102, 0},            // area 63 >> 6
      {1, {20, 0, 0}, {0, 32, 0}, 0, 5, 0, 165, 110, 15},         // plus the base colour
      {2, {20, 0, 100}, {0, 32, 100}, 100, 0, 0, 165, 110, 106},  // (100 >> 1) - 200 = -150
      {2, {20, 0, -51}, {0, 32, -51}, -51, 0, 0, 165, 110, 30},   // (-51 >> 1) - 200 = -226
      {2, {20, 0, 100}, {0, 32, 100}, 100, 6, 0, 165, 110, 109},  // (106 >> 1) - 200
      {4, {20, 0, 0}, {0, 32, 0}, 0, 5, 77, 165, 110, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " z " << c.z);
    Mesh mesh = one_triangle({0, 0, c.z}, c.q, c.r, c.mode);
    mesh->base_colour = c.base;
    mesh->fixed_colour = c.fixed;
    auto dest = make_buffer(kBackground);
    render_object(mesh.get(), *dest, *dest);
    EXPECT_EQ(at(*dest, c.x, c.y), c.colour);
  }
}

TEST(Render, OtherModesDrawNothingButStillSort) {
  for (const int mode : {5, 6, 255}) {
    Mesh mesh({{0, 0, 9}, {40, 0, 9}, {0, 40, 9}, {0, 0, 0}, {40, 0, 0}, {0, 40, 0}},
              {{0, 1, 2}, {3, 4, 5}}, static_cast<std::uint8_t>(mode));
    auto dest = make_buffer(kBackground);
    render_object(mesh.get(), *dest, *dest);
    EXPECT_TRUE(untouched(*dest)) << mode;
    EXPECT_EQ(mesh.order(), (std::vector<int>{1, 0}));
    EXPECT_EQ(mesh->depths[1], 9);
  }
}

TEST(Render, FaceWithACornerOutsideTheVerticesIsSkipped) {
  Mesh mesh({{0, 0, 30}, {20, 0, 30}, {0, 20, 30}}, {{0, 1, 7}, {-1, 1, 2}, {0, 1, 2}, {0, 3, 2}},
            4);
  mesh->fixed_colour = 3;
  auto dest = make_buffer(kBackground);
  render_object(mesh.get(), *dest, *dest);  // ASan: no read beyond the three vertices
  EXPECT_EQ(at(*dest, 163, 104), 3);        // the valid face is still drawn
  EXPECT_EQ(mesh.order().back(), 2);        // the skipped faces count as depth 0
  EXPECT_EQ(mesh->depths[2], 0);
  EXPECT_EQ(mesh->depths[3], 30);
}

TEST(Render, ObjectWithoutFacesDrawsNothing) {
  Object3D obj;
  construct_object3d(&obj);  // no storage at all
  auto dest = make_buffer(kBackground);
  render_object(&obj, *dest, *dest);
  EXPECT_TRUE(untouched(*dest));
  destroy_object3d(&obj, 2);
}

}  // namespace
}  // namespace glimbor
