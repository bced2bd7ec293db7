// The painter's renderer: face depths, the depth sort, the back-face test and the five render
// modes.
#include <utility>

#include "objects3d/objects3d.h"
#include "objects3d/wrapping_math.h"

namespace glimbor {
namespace {

enum class RenderMode : std::uint8_t {
  wireframe = 0,
  flat_by_area = 1,
  gouraud_by_depth = 2,
  textured = 3,
  flat_fixed = 4,
};

constexpr std::int16_t kWireColour = 15;
constexpr int kAreaShadeShift = 6;
constexpr int kDepthShadeShift = 1;
constexpr std::int32_t kDepthShadeOffset = 200;

bool corner_in_range(std::int16_t corner, std::uint16_t vertex_count) {
  return corner >= 0 && corner < vertex_count;
}

// A face whose corner lies outside the vertex array would read beyond it; such a face gets
// depth 0 and is never drawn.
bool face_in_range(const Face3& face, std::uint16_t vertex_count) {
  return corner_in_range(face.a, vertex_count) && corner_in_range(face.b, vertex_count) &&
         corner_in_range(face.c, vertex_count);
}

// Positions are 32-bit here so that a mesh of more than 16383 faces neither wraps the pivot
// position nor indexes before the arrays. Of the two parts a pass leaves, the smaller one is
// sorted by recursion and the larger one by the loop: the parts are disjoint, so the result is
// that of sorting the left part first, and the stack stays shallow whatever the depths are.
void sort_range(std::int16_t* depths, std::int16_t* order, std::int32_t lo, std::int32_t hi) {
  while (lo < hi) {
    std::int32_t i = lo;
    std::int32_t j = hi;
    const std::int16_t pivot = depths[(lo + hi) >> 1];
    do {
      while (depths[i] < pivot) ++i;
      while (depths[j] > pivot) --j;
      if (i <= j) {
        std::swap(depths[i], depths[j]);
        std::swap(order[i], order[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - lo < hi - i) {
      if (lo < j) sort_range(depths, order, lo, j);
      lo = i;
    } else {
      if (i < hi) sort_range(depths, order, i, hi);
      hi = j;
    }
  }
}

struct Corner {
  std::int32_t x, y, z;
};

Corner corner(const Object3D* obj, std::int16_t index) {
  const Vertex3& v = obj->transformed[index];
  return Corner{v.x, v.y, v.z};
}

// Projected x and y are divided by the scale unless it is 1.0 or 0.0 (both mean "none").
void scale_corner(Corner& c, float scale) {
  c.x = wrapping::truncate(static_cast<double>(c.x) / scale);
  c.y = wrapping::truncate(static_cast<double>(c.y) / scale);
}

std::int16_t low16(std::int32_t v) {
  return static_cast<std::int16_t>(v);
}

void fill_flat(const Corner& p, const Corner& q, const Corner& r, std::int16_t colour,
               FrameBuffer& dest) {
  fill_triangle_flat(static_cast<float>(p.x), low16(p.y), static_cast<float>(q.x), low16(q.y),
                     static_cast<float>(r.x), low16(r.y), colour, dest);
}

std::int32_t depth_shade(std::int32_t z, std::uint8_t base) {
  return wrapping::sub(wrapping::add(z, base) >> kDepthShadeShift, kDepthShadeOffset);
}

}  // namespace

void compute_face_depths(Object3D* obj) {
  if (obj->faces == nullptr || obj->transformed == nullptr || obj->depths == nullptr) return;
  for (std::size_t f = 0; f < obj->face_count; ++f) {
    const Face3& face = obj->faces[f];
    if (!face_in_range(face, obj->vertex_count)) {
      obj->depths[f] = 0;
      continue;
    }
    const auto sum = static_cast<std::int16_t>(
        obj->transformed[face.a].z + obj->transformed[face.b].z + obj->transformed[face.c].z);
    obj->depths[f] = static_cast<std::int16_t>(sum / 3);
  }
}

void sort_faces_by_depth(Object3D* obj, std::int16_t lo, std::int16_t hi) {
  if (obj->depths == nullptr || obj->order == nullptr) return;
  if (lo < 0 || hi >= obj->face_count) return;  // outside the arrays
  sort_range(obj->depths, obj->order, lo, hi);
}

void render_object(Object3D* obj, FrameBuffer& dest, const FrameBuffer& texture) {
  if (obj->face_count == 0) return;
  // An object whose storage could not be obtained has nothing that can be drawn.
  if (obj->transformed == nullptr || obj->faces == nullptr || obj->depths == nullptr ||
      obj->order == nullptr || obj->tex_coords == nullptr) {
    return;
  }
  compute_face_depths(obj);
  for (std::size_t i = 0; i < obj->face_count; ++i) obj->order[i] = static_cast<std::int16_t>(i);
  sort_range(obj->depths, obj->order, 0, obj->face_count - 1);

  const bool scaled = obj->scale != 1.0f && obj->scale != 0.0f;
  for (std::size_t i = 0; i < obj->face_count; ++i) {
    const auto f = static_cast<std::uint16_t>(obj->order[i]);
    const Face3& face = obj->faces[f];
    if (!face_in_range(face, obj->vertex_count)) continue;
    Corner p = corner(obj, face.a);
    Corner q = corner(obj, face.b);
    Corner r = corner(obj, face.c);

    // Twice the signed screen area; corners running counter-clockwise (rows grow downward) or
    // in a line give a value <= 0 and the face is not drawn.
    const std::int32_t area =
        wrapping::sub(wrapping::mul(p.x - q.x, p.y - r.y), wrapping::mul(p.x - r.x, p.y - q.y));
    if (area <= 0) continue;

    if (scaled) {
      scale_corner(p, obj->scale);
      scale_corner(q, obj->scale);
      scale_corner(r, obj->scale);
    }
    for (Corner* c : {&p, &q, &r}) {
      c->x = wrapping::add(c->x, obj->centre_x);
      c->y = wrapping::add(c->y, obj->centre_y);
    }

    switch (static_cast<RenderMode>(obj->render_mode)) {
      case RenderMode::flat_by_area:
        fill_flat(p, q, r, low16(wrapping::add(area >> kAreaShadeShift, obj->base_colour)), dest);
        break;
      case RenderMode::gouraud_by_depth:
        fill_triangle_gouraud(p.x, p.y, depth_shade(p.z, obj->base_colour), q.x, q.y,
                              depth_shade(q.z, obj->base_colour), r.x, r.y,
                              depth_shade(r.z, obj->base_colour), dest);
        break;
      case RenderMode::wireframe:
        draw_line(low16(p.x), low16(p.y), low16(q.x), low16(q.y), kWireColour, dest);
        draw_line(low16(r.x), low16(r.y), low16(q.x), low16(q.y), kWireColour, dest);
        draw_line(low16(r.x), low16(r.y), low16(p.x), low16(p.y), kWireColour, dest);
        break;
      case RenderMode::textured: {
        const FaceTexCoords& t = obj->tex_coords[f];
        fill_triangle_textured(p.x, p.y, q.x, q.y, r.x, r.y, t.u0, t.v0, t.u1, t.v1, t.u2, t.v2,
                               texture, dest);
        break;
      }
      case RenderMode::flat_fixed:
        fill_flat(p, q, r, obj->fixed_colour, dest);
        break;
      default:
        break;  // any other mode draws nothing
    }
  }
}

}  // namespace glimbor
