// A World: every object of one ASC text export, read with read_object, and the operations that
// apply to all of them.
#include <cstdint>
#include <cstdio>
#include <new>

#include "objects3d/object_reading.h"
#include "objects3d/objects3d.h"

namespace glimbor {
namespace {

constexpr std::uint8_t kStatusOpen = 1;
// The object count is a signed 16-bit field; a file with more headers cannot be held.
constexpr std::uint16_t kMaxWorldObjects = INT16_MAX;

bool has_objects(const World* world) {
  return world->objects != nullptr;
}

}  // namespace

// A world that already holds objects releases them first, so loading twice leaks nothing.
bool load_world(World* world, const char* name) {
  ModelReader reader;
  open_model_reader(&reader, name);
  if (reader_status(&reader) != kStatusOpen) {
    std::printf("No puedo cargar el mundo %s\n", name);
    close_model_reader(&reader, 2);
    return false;
  }
  const std::uint16_t count = count_keyword_lines(&reader, "Vertices");
  release_world(world);
  world->object_count = static_cast<std::int16_t>(count);
  std::printf("Total objetos en %s=%d", name, count);
  // One record more than there are objects: the last is constructed but never loaded.
  Object3D* objects =
      count > kMaxWorldObjects ? nullptr : new (std::nothrow) Object3D[std::size_t{count} + 1];
  if (objects == nullptr) {
    std::printf("No puedo soportar los %d objetos de %s", count, name);
    close_model_reader(&reader, 2);
    return false;
  }
  for (std::size_t i = 0; i <= count; ++i) construct_object3d(&objects[i]);
  world->objects = objects;

  // A name line followed by a header with "Vertices" starts an object; reading begins at the
  // header, so every object keeps the name "Anonymous". The result is not examined: an object
  // that could not be read stays without geometry. All objects are read through one second
  // reader, each from its header to the next object, so a load reads the file a fixed number of
  // times however many objects it holds; the index of its lines lets each object's reads pass
  // over the lines of the objects after it (a file whose name lines the object reader does not
  // take for name lines), so the load stays linear in the file's size.
  ModelReader objects_reader;
  open_model_reader(&objects_reader, name);
  ModelLineIndex index;
  const bool indexed =
      reader_status(&objects_reader) == kStatusOpen && build_line_index(&objects_reader, index);
  std::int16_t i = 0;
  while (read_line_tokens(&reader) != 0 && i < world->object_count) {
    if (!find_keyword(&reader, "Named")) continue;
    const auto header = static_cast<std::int32_t>(reader_position(&reader));
    read_line_tokens(&reader);
    if (find_keyword(&reader, "Vertices")) {
      read_object_with(&objects_reader, &world->objects[i], name, header,
                       indexed ? &index : nullptr);
      ++i;
    }
  }
  close_model_reader(&objects_reader, 2);
  close_model_reader(&reader, 2);
  return true;
}

void world_set_render_mode(World* world, std::uint8_t mode) {
  if (!has_objects(world)) return;
  for (std::int16_t i = 0; i < world->object_count; ++i) {
    set_render_mode(&world->objects[i], mode);
  }
}

void world_rotate(World* world, std::uint8_t da, std::uint8_t db, std::uint8_t dc) {
  if (!has_objects(world)) return;
  for (std::int16_t i = 0; i < world->object_count; ++i) {
    world->rotation_da = da;
    world->rotation_db = db;
    world->rotation_dc = dc;
    Object3D* obj = &world->objects[i];
    std::uint8_t a = 0, b = 0, c = 0;
    get_angles(obj, &a, &b, &c);
    set_angles(obj, static_cast<std::uint8_t>(a + da), static_cast<std::uint8_t>(b + db),
               static_cast<std::uint8_t>(c + dc));
    transform_object(obj, 0, 0, 0);
  }
}

void world_transform_object(World* world, std::uint16_t index, std::uint8_t da, std::uint8_t db,
                            std::uint8_t dc) {
  if (!has_objects(world) || world->object_count < 0) return;
  if (index < static_cast<std::uint16_t>(world->object_count)) {
    transform_object(&world->objects[index], da, db, dc);
  }
}

void world_render(World* world, FrameBuffer& dest, const FrameBuffer& texture) {
  if (!has_objects(world)) return;
  for (std::int16_t i = 0; i < world->object_count; ++i) {
    render_object(&world->objects[i], dest, texture);
  }
}

void release_world(World* world) {
  if (world->objects != nullptr) {
    for (std::int16_t i = 0; i <= world->object_count; ++i) {
      destroy_object3d(&world->objects[i], 0);
    }
    delete[] world->objects;
  }
  world->objects = nullptr;
  world->object_count = 0;
}

}  // namespace glimbor
