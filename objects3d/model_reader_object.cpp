// read_object: one object of an ASC text export (name line, header with the counts, vertex list,
// face list) into an Object3D, and print_object_info.
#include <strings.h>
#include <cstdint>
#include <cstdio>

#include "objects3d/objects3d.h"

namespace glimbor {
namespace {

// Slots of a vertex or face line: "Vertex 3 X 1.0 Y 2.0 Z 3.0 ..." after the blanking.
constexpr std::uint8_t kSlotFirst = 3;
constexpr std::uint8_t kSlotSecond = 5;
constexpr std::uint8_t kSlotThird = 7;
// Slot 9 decides the axis order; it may hold a token of an earlier, longer line.
constexpr std::uint8_t kSlotAxisOrder = 9;
constexpr std::uint8_t kSlotName = 2;

// The object is left without geometry, so that it can still be transformed and rendered
// safely; the arrays it holds stay its own until it is read again or destroyed.
void drop_geometry(Object3D* obj) {
  obj->vertex_count = 0;
  obj->face_count = 0;
}

bool corner_in_range(std::int16_t corner, std::uint16_t vertex_count) {
  return corner >= 0 && corner < vertex_count;
}

// Header lines up to the one holding "Vertex". Counts it does not give keep the object's.
void read_header(ModelReader* reader, Object3D* obj, std::int32_t& vertices, std::int32_t& faces) {
  while (read_line_tokens(reader) != 0) {
    if (strcasecmp(token_text(reader, 0), "Named") == 0) {
      set_object_name(obj, token_text(reader, kSlotName));
    }
    if (find_keyword(reader, "Vertices")) vertices = keyword_value(reader);
    if (find_keyword(reader, "Faces")) faces = keyword_value(reader);
    if (find_keyword(reader, "Vertex")) break;
  }
}

void read_vertices(ModelReader* reader, Object3D* obj) {
  while (!find_keyword(reader, "Vertex") && !find_keyword(reader, "list")) {
    if (read_line_tokens(reader) == 0) break;
  }
  obj->load_counter = 0;
  while (read_line_tokens(reader) != 0) {
    if (find_keyword(reader, "Vertex")) {
      if (obj->load_counter >= obj->vertex_count) return;
      const std::int16_t first = token_value(reader, kSlotFirst);
      const std::int16_t second = token_value(reader, kSlotSecond);
      const std::int16_t third = token_value(reader, kSlotThird);
      Vertex3& v = obj->vertices[obj->load_counter++];
      v = token_value(reader, kSlotAxisOrder) != 0 ? Vertex3{first, second, third}
                                                   : Vertex3{second, first, third};
    } else if (find_keyword(reader, "Face")) {
      return;
    }
  }
}

void read_faces(ModelReader* reader, Object3D* obj) {
  obj->load_counter = 0;
  while (read_line_tokens(reader) != 0) {
    if (!find_keyword(reader, "Face")) continue;
    if (obj->load_counter >= obj->face_count) return;
    obj->faces[obj->load_counter++] =
        Face3{token_value(reader, kSlotFirst), token_value(reader, kSlotSecond),
              token_value(reader, kSlotThird)};
  }
}

// Every face, the ones the file did not fill included (they read 0, 0, 0), must name vertices
// the object has; the renderer indexes the vertex arrays with them.
bool check_faces(const Object3D* obj, const char* name) {
  for (std::uint16_t f = 0; f < obj->face_count; ++f) {
    const Face3& face = obj->faces[f];
    if (!corner_in_range(face.a, obj->vertex_count) ||
        !corner_in_range(face.b, obj->vertex_count) ||
        !corner_in_range(face.c, obj->vertex_count)) {
      std::printf("Cara %d fuera de rango en %s\n", f, name);
      return false;
    }
  }
  return true;
}

bool read_object_from(ModelReader* reader, Object3D* obj, const char* name, std::int32_t position) {
  seek_reader(reader, position);
  std::int32_t vertices = obj->vertex_count;
  std::int32_t faces = obj->face_count;
  read_header(reader, obj, vertices, faces);
  if (vertices < 0 || faces < 0) {
    std::printf("Cabecera no valida en %s (Vertices %d, Faces %d)\n", name, vertices, faces);
    return false;
  }
  // New storage replaces the arrays the object obtained before (an object read twice); arrays a
  // caller handed in stay the caller's. Both requests are made even when the first fails.
  const bool have_vertices = alloc_vertex_storage(obj, static_cast<std::uint16_t>(vertices));
  const bool have_faces = alloc_face_storage(obj, static_cast<std::uint16_t>(faces));
  // The counts from the header stay; the renderer and the transform draw and turn nothing
  // while an array is missing.
  if (!have_vertices || !have_faces) {
    std::printf("No hay memoria para cargar %s\n", name);
    return false;
  }
  read_vertices(reader, obj);
  read_faces(reader, obj);
  if (!check_faces(obj, name)) {
    drop_geometry(obj);
    return false;
  }
  for (std::uint16_t i = 0; i < obj->vertex_count; ++i) obj->transformed[i] = obj->vertices[i];
  return true;
}

}  // namespace

bool read_object(Object3D* obj, const char* name, std::int32_t position) {
  obj->load_counter = 0;
  ModelReader reader;
  open_model_reader(&reader, name);
  bool read = false;
  if (reader_status(&reader) != 1) {
    std::printf("Error al abrir %s\n", name);
  } else {
    read = read_object_from(&reader, obj, name, position);
  }
  close_model_reader(&reader, 2);
  return read;
}

void print_object_info(const Object3D* obj) {
  std::printf("Nombre  : %s\n", obj->name != nullptr ? obj->name : "");
  std::printf("Vertices: %d\n", obj->vertex_count);
  std::printf("Caras   : %d\n", obj->face_count);
}

}  // namespace glimbor
