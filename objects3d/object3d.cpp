// The Object3D record: construction with defaults, vertex and face storage, the accessors and
// destruction.
#include <cstdio>
#include <cstring>
#include <new>

#include "objects3d/allocation_limit.h"
#include "objects3d/objects3d.h"

namespace glimbor {
namespace {

constexpr std::int16_t kDefaultCentreX = 160;
constexpr std::int16_t kDefaultCentreY = 100;
constexpr std::uint8_t kDefaultRenderMode = 2;
constexpr std::uint16_t kReleaseRecord = 0x0001;
constexpr char kDefaultName[] = "Anonymous";

// When the name buffer cannot be obtained the object reads this shared name instead; it is
// never written (set_object_name leaves an object without a buffer of its own as it is) and never
// released, so the object stays fully usable.
char UnnamedObject[kObjectNameBytes] = "Anonymous";

template <class T>
T* obtain_array(std::size_t count) {
  if (!object_allocation_allowed()) return nullptr;
  return new (std::nothrow) T[count]();
}

void report_storage_failure() {
  std::printf("\a");
}

void release_vertex_storage(Object3D* obj) {
  if (obj->vertices == obj->own_vertices) obj->vertices = nullptr;
  delete[] obj->own_vertices;
  delete[] obj->transformed;
  obj->own_vertices = nullptr;
  obj->transformed = nullptr;
}

void release_face_storage(Object3D* obj) {
  if (obj->faces == obj->own_faces) obj->faces = nullptr;
  delete[] obj->own_faces;
  delete[] obj->tex_coords;
  delete[] obj->depths;
  delete[] obj->order;
  obj->own_faces = nullptr;
  obj->tex_coords = nullptr;
  obj->depths = nullptr;
  obj->order = nullptr;
}

}  // namespace

Object3D* construct_object3d(Object3D* record) {
  bool from_heap = false;
  if (record == nullptr) {
    record = object_allocation_allowed() ? new (std::nothrow) Object3D : nullptr;
    if (record == nullptr) return nullptr;
    from_heap = true;
  }
  *record = Object3D{};
  record->from_heap = from_heap;
  record->name = obtain_array<char>(kObjectNameBytes);
  if (record->name == nullptr) {
    record->name = UnnamedObject;
  } else {
    std::memcpy(record->name, kDefaultName, sizeof kDefaultName);
  }
  record->centre_x = kDefaultCentreX;
  record->centre_y = kDefaultCentreY;
  record->scale = 1.0f;
  record->render_mode = kDefaultRenderMode;
  build_sin_cos_tables(1);
  return record;
}

// A second request replaces the object's own arrays and releases the previous ones (an object
// read twice); an array handed in by a caller is only dropped from view, never released.
bool alloc_vertex_storage(Object3D* obj, std::uint16_t count) {
  release_vertex_storage(obj);
  obj->vertex_count = count;
  obj->own_vertices = obtain_array<Vertex3>(count);
  obj->vertices = obj->own_vertices;
  obj->transformed = obtain_array<Vertex3>(count);
  if (obj->vertices != nullptr && obj->transformed != nullptr) return true;
  report_storage_failure();
  return false;
}

bool alloc_face_storage(Object3D* obj, std::uint16_t count) {
  release_face_storage(obj);
  obj->face_count = count;
  obj->own_faces = obtain_array<Face3>(count);
  obj->faces = obj->own_faces;
  obj->tex_coords = obtain_array<FaceTexCoords>(count);
  obj->depths = obtain_array<std::int16_t>(count);
  obj->order = obtain_array<std::int16_t>(count);
  if (obj->faces != nullptr && obj->tex_coords != nullptr && obj->depths != nullptr &&
      obj->order != nullptr) {
    return true;
  }
  report_storage_failure();
  return false;
}

// An own array that a caller's array replaces can never be reached again, so it is released at
// once; handing the object its own array back changes nothing.
void set_vertex_array(Object3D* obj, Vertex3* vertices) {
  if (vertices != obj->own_vertices) {
    delete[] obj->own_vertices;
    obj->own_vertices = nullptr;
  }
  obj->vertices = vertices;
  // Without a transformed array (storage failed) there is nowhere to copy to.
  if (obj->transformed != nullptr && vertices != nullptr) {
    std::memcpy(obj->transformed, vertices, sizeof(Vertex3) * obj->vertex_count);
  }
}

void set_face_array(Object3D* obj, Face3* faces) {
  if (faces != obj->own_faces) {
    delete[] obj->own_faces;
    obj->own_faces = nullptr;
  }
  obj->faces = faces;
}

void set_texture_coords(Object3D* obj, const std::int16_t* values, std::uint16_t count) {
  if (obj->tex_coords == nullptr) return;
  const std::uint16_t faces = count < obj->face_count ? count : obj->face_count;
  for (std::size_t f = 0; f < faces; ++f) {
    const std::int16_t* v = values + 6 * f;
    obj->tex_coords[f] = FaceTexCoords{v[0], v[1], v[2], v[3], v[4], v[5]};
  }
}

void set_render_mode(Object3D* obj, std::uint8_t mode) {
  obj->render_mode = mode;
}

void set_angles(Object3D* obj, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  obj->angle_a = a;
  obj->angle_b = b;
  obj->angle_c = c;
}

void get_angles(const Object3D* obj, std::uint8_t* a, std::uint8_t* b, std::uint8_t* c) {
  *a = obj->angle_a;
  *b = obj->angle_b;
  *c = obj->angle_c;
}

void set_position_and_scale(Object3D* obj, std::int16_t x, std::int16_t y, float scale) {
  obj->centre_x = x;
  obj->centre_y = y;
  obj->scale = scale;
}

std::uint16_t get_face_count(const Object3D* obj) {
  return obj->face_count;
}

void set_object_name(Object3D* obj, const char* text) {
  if (obj->name == nullptr || obj->name == UnnamedObject) return;
  std::strncpy(obj->name, text, kObjectNameBytes - 1);
  obj->name[kObjectNameBytes - 1] = '\0';
}

// Everything is left empty afterwards, so a record destroyed and kept (flags without bit 0) can be
// constructed again or destroyed a second time without harm. Only a record that the constructor
// took from the heap is ever released: one supplied by a caller stays the caller's.
void destroy_object3d(Object3D* obj, std::uint16_t flags) {
  if (obj == nullptr) return;
  if (obj->name != UnnamedObject) delete[] obj->name;
  obj->name = nullptr;
  release_vertex_storage(obj);
  release_face_storage(obj);
  obj->vertices = nullptr;
  obj->faces = nullptr;
  obj->vertex_count = 0;
  obj->face_count = 0;
  if ((flags & kReleaseRecord) != 0 && obj->from_heap) delete obj;
}

}  // namespace glimbor
