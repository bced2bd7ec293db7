/*
 * Checks the rotation arithmetic of the 3D objects against integer results worked out in advance.
 * Most cases follow one path: a Mesh allocates an object and fills its vertices, set_angles stores
 * the attitude, transform_object adds its increments and writes the transformed vertices, and the
 * test compares those. rotate_point is checked separately, after the sine and cosine tables are
 * built. Those tables are shared between tests, so a test that scales or needs them sets them
 * itself.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "objects3d/objects3d.h"

namespace glimbor {
namespace {

using Matrix = std::array<int, 9>;  // m00 m01 m02 m10 m11 m12 m20 m21 m22

// An object whose vertices are the given points, or, for reading back the matrix, 256 times the
// unit vectors: transforming (256, 0, 0) yields exactly the first column (m00, m10, m20).
class Mesh {
 public:
  explicit Mesh(std::vector<Vertex3> points) : points_(std::move(points)) {
    construct_object3d(&obj_);
    alloc_vertex_storage(&obj_, static_cast<std::uint16_t>(points_.size()));
    for (std::size_t i = 0; i < points_.size(); ++i) obj_.vertices[i] = points_[i];
  }
  Mesh() : Mesh({{256, 0, 0}, {0, 256, 0}, {0, 0, 256}}) {}
  ~Mesh() { destroy_object3d(&obj_, 2); }
  Object3D* operator->() { return &obj_; }
  Object3D* get() { return &obj_; }

  // Needs the default three-vertex mesh and a transform_object call before it. Transformed vertex
  // i holds column i, so taking x of all three, then y, then z, gives the rows. At angles 0/64/0
  // vertex 0 becomes (0, 0, -256), which puts -256 in m20.
  Matrix matrix() const {
    const Vertex3* t = obj_.transformed;
    return {t[0].x, t[1].x, t[2].x, t[0].y, t[1].y, t[2].y, t[0].z, t[1].z, t[2].z};
  }

 private:
  std::vector<Vertex3> points_;
  Object3D obj_;
};

// A turn has 256 steps, so index 64 is a quarter turn. The peaks still compare equal to 1 because
// the error of the rounded constant there is far smaller than a float can resolve; near the zero
// crossings it shows in full.
TEST(RotationTables, HoldSineAndCosineOfTheRoundedConstant) {
  build_sin_cos_tables(1);
  EXPECT_EQ(SinTable[0], 0.0f);
  EXPECT_EQ(CosTable[0], 1.0f);
  EXPECT_EQ(SinTable[64], 1.0f);
  EXPECT_EQ(CosTable[128], -1.0f);
  EXPECT_EQ(SinTable[192], -1.0f);
  // 3.14159 rather than pi: the half and quarter turns miss zero by a few millionths.
  EXPECT_NEAR(SinTable[128], 2.6536e-6, 1e-9);
  EXPECT_NEAR(CosTable[64], 1.3268e-6, 1e-9);
  EXPECT_NEAR(SinTable[32], 0.7071063, 1e-6);
  build_sin_cos_tables(3);
  EXPECT_EQ(SinTable[64], 3.0f);
  EXPECT_EQ(CosTable[128], -3.0f);
  // Back to amplitude 1, so that the factor 3 does not stay behind in the shared tables.
  build_sin_cos_tables(1);
}

TEST(Transform, MatricesOfTheListedAttitudes) {
  struct Case {
    std::uint8_t a, b, c;
    Matrix m;
  };
  // Matrix elements are in 256ths. For b = 30, about 42.19 degrees, 256 times the cosine is 189.7
  // and 256 times the sine is 171.9; the expected 189 and -171 are cut toward zero, not rounded.
  const Case cases[] = {
      {0, 0, 0, {256, 0, 0, 0, 256, 0, 0, 0, 256}},
      {0, 64, 0, {0, 0, -256, 0, 256, 0, -256, 0, 0}},
      {0, 30, 0, {189, 0, -171, 0, 256, 0, -171, 0, 189}},
      {10, 20, 30, {238, 46, -80, 23, 183, 176, -80, -171, 167}},
      // m20 repeats m02: a true rotation would have 256*sb*cc = 170 there.
      {0, 30, 5, {189, 0, -171, 21, 254, 23, -171, -31, 188}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.a} << "/" << int{c.b} << "/" << int{c.c});
    Mesh mesh;
    set_angles(mesh.get(), c.a, c.b, c.c);
    transform_object(mesh.get(), 0, 0, 0);
    EXPECT_EQ(mesh.matrix(), c.m);
  }
}

TEST(Transform, VerticesRoundTowardMinusInfinityAndKeepTheirLow16Bits) {
  struct Case {
    std::uint8_t a, b, c;
    Vertex3 in, out;
  };
  // Here the shift by 8 rounds down. At 0/30/0 the point (-50, -50, -50) gives x = (189 * -50 +
  // 171 * 50) >> 8 = -900 >> 8 = -4, while (50, 50, 50) gives 900 >> 8 = 3. In the overflow case
  // 46334 - 65536 = -19202 remains.
  const Case cases[] = {
      {0, 0, 0, {-50, -50, -50}, {-50, -50, -50}},
      {0, 64, 0, {50, 0, 0}, {0, 0, -50}},
      {0, 64, 0, {0, 0, 50}, {-50, 0, 0}},
      {64, 0, 0, {50, 0, 0}, {0, -50, 0}},
      {0, 30, 0, {-50, -50, -50}, {-4, -50, -4}},
      {0, 30, 0, {50, 50, 50}, {3, 50, 3}},
      // (32767 * 181 * 2) >> 8 = 46334 does not fit 16 bits.
      {32, 0, 0, {32767, 32767, 0}, {-19202, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.a} << "/" << int{c.b} << " (" << c.in.x << ", "
                                    << c.in.y << ", " << c.in.z << ")");
    Mesh mesh({c.in});
    set_angles(mesh.get(), c.a, c.b, c.c);
    transform_object(mesh.get(), 0, 0, 0);
    const Vertex3 t = mesh->transformed[0];
    EXPECT_EQ((std::array<int, 3>{t.x, t.y, t.z}), (std::array<int, 3>{c.out.x, c.out.y, c.out.z}));
  }
}

TEST(Transform, IncrementsAdvanceTheAnglesModulo256) {
  Mesh mesh;
  set_angles(mesh.get(), 250, 0, 0);
  transform_object(mesh.get(), 10, 0, 0);
  std::uint8_t a = 0, b = 0, c = 0;
  get_angles(mesh.get(), &a, &b, &c);
  EXPECT_EQ(a, 4);
  set_angles(mesh.get(), 250, 250, 255);
  transform_object(mesh.get(), 6, 36, 1);
  get_angles(mesh.get(), &a, &b, &c);
  // 250 + 6 and 255 + 1 wrap to 0, and 250 + 36 = 286 wraps to 30. The matrix must then be the one
  // for 0/30/0, which shows that the increments are added before the matrix is computed.
  EXPECT_EQ((std::array<int, 3>{a, b, c}), (std::array<int, 3>{0, 30, 0}));
  EXPECT_EQ(mesh.matrix(), (Matrix{189, 0, -171, 0, 256, 0, -171, 0, 189}));
  transform_object(mesh.get(), 0, 0, 0);  // recomputes for the stored angles
  EXPECT_EQ(mesh.matrix(), (Matrix{189, 0, -171, 0, 256, 0, -171, 0, 189}));
}

TEST(Transform, EmptyObjectOnlyAdvancesItsAngles) {
  Object3D obj;
  construct_object3d(&obj);
  // Allocating zero vertices must count as success, and the transform must still advance the
  // angles.
  ASSERT_TRUE(alloc_vertex_storage(&obj, 0));
  transform_object(&obj, 3, 4, 5);
  std::uint8_t a = 0, b = 0, c = 0;
  get_angles(&obj, &a, &b, &c);
  EXPECT_EQ((std::array<int, 3>{a, b, c}), (std::array<int, 3>{3, 4, 5}));
  destroy_object3d(&obj, 2);
}

TEST(RotatePoint, TruncatesOnceTowardZero) {
  build_sin_cos_tables(1);
  struct Case {
    std::int16_t a, b, c;
    Vertex3 in, out;
  };
  // Truncation comes after the sum: at 0/30/0, x is about -37.05 + 33.58 = -3.47 and becomes -3.
  // Cutting each product first would give -37 + 33 = -4.
  const Case cases[] = {
      {0, 0, 0, {-50, 17, 32000}, {-50, 17, 32000}},
      {64, 0, 0, {50, 0, 0}, {0, -50, 0}},
      // The fixed-point transform gives (-4, -50, -4) here.
      {0, 30, 0, {-50, -50, -50}, {-3, -50, -3}},
      {0, 30, 0, {50, 50, 50}, {3, 50, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "/" << c.b << "/" << c.c);
    const Vertex3 v = rotate_point(c.a, c.b, c.c, c.in.x, c.in.y, c.in.z);
    EXPECT_EQ((std::array<int, 3>{v.x, v.y, v.z}), (std::array<int, 3>{c.out.x, c.out.y, c.out.z}));
  }
}

}  // namespace
}  // namespace glimbor
