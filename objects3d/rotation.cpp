// The sine and cosine tables of 256 steps a turn, the fixed-point object transform and the
// floating-point rotation of one point.
#include <cmath>

#include "objects3d/objects3d.h"
#include "objects3d/wrapping_math.h"

namespace glimbor {
namespace {

// The constant the tables were always built with; entry 128 of SinTable is therefore about
// 2.65e-6, not 0.
constexpr double kPi = 3.14159;
constexpr double kStepsPerHalfTurn = 128.0;
constexpr double kOne = 256.0;  // 1.0 in the 8.8 rotation matrix
constexpr int kMatrixShift = 8;

struct Matrix {
  std::int32_t m00, m01, m02, m10, m11, m12, m20, m21, m22;
};

using wrapping::truncate;

Matrix rotation_matrix(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  const double sa = SinTable[a], ca = CosTable[a];
  const double sb = SinTable[b], cb = CosTable[b];
  const double sc = SinTable[c], cc = CosTable[c];
  Matrix m{};
  m.m00 = truncate(kOne * sb * sc * sa + kOne * cb * ca);
  m.m01 = truncate(kOne * cc * sa);
  m.m02 = truncate(kOne * cb * sc * sa - kOne * sb * ca);
  m.m10 = truncate(kOne * sb * ca * sc - kOne * cb * sa);
  m.m11 = truncate(kOne * cc * ca);
  m.m12 = truncate(kOne * cb * ca * sc + kOne * sb * sa);
  // The third row's first entry repeats m02 rather than the rotation's 256*sb*cc. Every picture
  // of the show was made with it, and z only orders faces and shades them, so it stays.
  m.m20 = m.m02;
  m.m21 = truncate(-kOne * sc);
  m.m22 = truncate(kOne * cb * cc);
  return m;
}

std::int16_t row_times(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t p,
                       std::int32_t q, std::int32_t r) {
  const std::int32_t sum =
      wrapping::add(wrapping::add(wrapping::mul(x, p), wrapping::mul(y, q)), wrapping::mul(z, r));
  return static_cast<std::int16_t>(sum >> kMatrixShift);
}

}  // namespace

std::array<float, 256> SinTable{};
std::array<float, 256> CosTable{};

void build_sin_cos_tables(std::uint16_t radius) {
  for (std::size_t i = 0; i < SinTable.size(); ++i) {
    const double t = static_cast<double>(i) * kPi / kStepsPerHalfTurn;
    SinTable[i] = static_cast<float>(std::sin(t) * radius);
    CosTable[i] = static_cast<float>(std::cos(t) * radius);
  }
}

void transform_object(Object3D* obj, std::uint8_t da, std::uint8_t db, std::uint8_t dc) {
  obj->angle_a = static_cast<std::uint8_t>(obj->angle_a + da);
  obj->angle_b = static_cast<std::uint8_t>(obj->angle_b + db);
  obj->angle_c = static_cast<std::uint8_t>(obj->angle_c + dc);
  // An object whose storage could not be obtained has nothing to transform.
  if (obj->vertices == nullptr || obj->transformed == nullptr) return;
  const Matrix m = rotation_matrix(obj->angle_a, obj->angle_b, obj->angle_c);
  for (std::size_t i = 0; i < obj->vertex_count; ++i) {
    const Vertex3 v = obj->vertices[i];
    obj->transformed[i] = Vertex3{row_times(v.x, v.y, v.z, m.m00, m.m01, m.m02),
                                  row_times(v.x, v.y, v.z, m.m10, m.m11, m.m12),
                                  row_times(v.x, v.y, v.z, m.m20, m.m21, m.m22)};
  }
}

// The indexes are taken modulo 256: the tables have no entries beyond.
Vertex3 rotate_point(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t x, std::int16_t y,
                     std::int16_t z) {
  const double sa = SinTable[static_cast<std::uint8_t>(a)];
  const double ca = CosTable[static_cast<std::uint8_t>(a)];
  const double sb = SinTable[static_cast<std::uint8_t>(b)];
  const double cb = CosTable[static_cast<std::uint8_t>(b)];
  const double sc = SinTable[static_cast<std::uint8_t>(c)];
  const double cc = CosTable[static_cast<std::uint8_t>(c)];
  const double X = x * (sb * sc * sa + cb * ca) + y * (cc * sa) + z * (cb * sc * sa - sb * ca);
  const double Y = x * (sb * ca * sc - cb * sa) + y * (cc * ca) + z * (cb * ca * sc + sb * sa);
  const double Z = x * (cb * sc * sa - sb * ca) + y * (-sc) + z * (cb * cc);
  return Vertex3{static_cast<std::int16_t>(truncate(X)), static_cast<std::int16_t>(truncate(Y)),
                 static_cast<std::int16_t>(truncate(Z))};
}

}  // namespace glimbor
