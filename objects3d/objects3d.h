// 3D objects: the triangle-mesh record, its fixed-point transform, the painter's renderer, the
// text model readers, worlds of several objects, and follower chains.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "raster/raster.h"

namespace glimbor {

// --- The object model. ---
struct Vertex3 {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t z = 0;
};
struct Face3 {
  std::int16_t a = 0;
  std::int16_t b = 0;
  std::int16_t c = 0;
};
struct FaceTexCoords {
  std::int16_t u0 = 0, v0 = 0;  // corner a
  std::int16_t u1 = 0, v1 = 0;  // corner b
  std::int16_t u2 = 0, v2 = 0;  // corner c
};

inline constexpr std::size_t kObjectNameBytes = 20;

struct Object3D {
  std::int16_t centre_x = 160;
  std::int16_t centre_y = 100;
  float scale = 1.0f;
  std::uint32_t load_counter = 0;
  std::uint8_t render_mode = 2;
  std::uint16_t vertex_count = 0;
  std::uint16_t face_count = 0;
  char* name = nullptr;  // kObjectNameBytes, owned
  std::uint8_t angle_a = 0, angle_b = 0, angle_c = 0;
  std::uint8_t base_colour = 0;
  std::uint8_t fixed_colour = 0;
  std::int16_t* depths = nullptr;
  std::int16_t* order = nullptr;
  Vertex3* vertices = nullptr;
  Vertex3* transformed = nullptr;
  Face3* faces = nullptr;
  FaceTexCoords* tex_coords = nullptr;
  // Which arrays the object obtained itself (and so releases); a caller's array is never ours.
  Vertex3* own_vertices = nullptr;
  Face3* own_faces = nullptr;
  bool from_heap = false;
};

Object3D* construct_object3d(Object3D* record);
bool alloc_vertex_storage(Object3D* obj, std::uint16_t count);
bool alloc_face_storage(Object3D* obj, std::uint16_t count);
void set_vertex_array(Object3D* obj, Vertex3* vertices);
void set_face_array(Object3D* obj, Face3* faces);
void set_texture_coords(Object3D* obj, const std::int16_t* values, std::uint16_t count);
void set_render_mode(Object3D* obj, std::uint8_t mode);
void set_angles(Object3D* obj, std::uint8_t a, std::uint8_t b, std::uint8_t c);
void get_angles(const Object3D* obj, std::uint8_t* a, std::uint8_t* b, std::uint8_t* c);
void set_position_and_scale(Object3D* obj, std::int16_t x, std::int16_t y, float scale);
std::uint16_t get_face_count(const Object3D* obj);
void set_object_name(Object3D* obj, const char* text);
void destroy_object3d(Object3D* obj, std::uint16_t flags);
// Test hook for the out-of-memory paths: after `count` more successful requests every heap
// request of the object model and of the chains fails; a negative count lifts the limit.
void limit_object_allocations(int count);

// --- Rotation tables (256 steps a turn) and the transform. ---
extern std::array<float, 256> SinTable;
extern std::array<float, 256> CosTable;
void build_sin_cos_tables(std::uint16_t radius);
void transform_object(Object3D* obj, std::uint8_t da, std::uint8_t db, std::uint8_t dc);
Vertex3 rotate_point(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t x, std::int16_t y,
                     std::int16_t z);

// --- Rendering. ---
void compute_face_depths(Object3D* obj);
void sort_faces_by_depth(Object3D* obj, std::int16_t lo, std::int16_t hi);
void render_object(Object3D* obj, FrameBuffer& dest, const FrameBuffer& texture);

// --- The ASC text model reader. ---
inline constexpr int kReaderLineBytes = 100;
inline constexpr int kReaderTokenSlots = 30;
inline constexpr int kReaderSlotBytes = 30;
inline constexpr int kReaderScratchBytes = 21;

struct ModelReader {
  std::int16_t keyword_value = 0;
  std::array<char, kReaderLineBytes> line{};
  char* token_scratch = nullptr;  // kReaderScratchBytes, owned
  std::uint8_t token_count = 0;
  std::uint8_t read_position = 0, scratch_position = 0, scan_position = 0;
  std::int8_t last_token = 0;
  std::uint8_t status = 0;
  std::FILE* file = nullptr;
  char* file_name = nullptr;  // owned copy
  std::array<std::array<char, kReaderSlotBytes>, kReaderTokenSlots> slots{};
  std::uint32_t file_size = 0;
  std::uint32_t position = 0;
  std::uint16_t keyword_line_count = 0;
  bool from_heap = false;
};

ModelReader* open_model_reader(ModelReader* record, const char* name);
void close_model_reader(ModelReader* reader, std::uint16_t flags);
std::int16_t read_line_tokens(ModelReader* reader);
bool find_keyword(ModelReader* reader, const char* keyword);
std::uint16_t count_keyword_lines(ModelReader* reader, const char* keyword);
std::int16_t keyword_value(const ModelReader* reader);
std::int16_t token_value(const ModelReader* reader, std::uint8_t slot);
const char* token_text(const ModelReader* reader, std::uint8_t slot);
std::int16_t reader_status(const ModelReader* reader);
std::uint32_t reader_position(const ModelReader* reader);
void rewind_reader(ModelReader* reader);
void seek_reader(ModelReader* reader, std::int32_t position);
bool read_object(Object3D* obj, const char* name, std::int32_t position);
void print_object_info(const Object3D* obj);

// --- Worlds: every object of one model file. ---
struct World {
  std::uint8_t rotation_da = 0, rotation_db = 0, rotation_dc = 0;
  std::int16_t object_count = 0;
  Object3D* objects = nullptr;  // object_count + 1 records
};
bool load_world(World* world, const char* name);
void world_set_render_mode(World* world, std::uint8_t mode);
void world_rotate(World* world, std::uint8_t da, std::uint8_t db, std::uint8_t dc);
void world_transform_object(World* world, std::uint16_t index, std::uint8_t da, std::uint8_t db,
                            std::uint8_t dc);
void world_render(World* world, FrameBuffer& dest, const FrameBuffer& texture);
void release_world(World* world);  // destroys the objects and their array

// --- Follower chains. ---
struct ChainPoint {
  std::int16_t x = 0, y = 0;
  std::int16_t vx = 0, vy = 0;
};
inline constexpr int kChainLinks = 9;
struct Chain {
  std::array<ChainPoint, kChainLinks> links{};
  std::int16_t shift = 1;
};
Chain* construct_chain(Chain* record, std::int16_t x, std::int16_t y);
Chain* construct_chain_default(Chain* record);
void reset_chain(Chain* chain, std::int16_t x, std::int16_t y);
void set_chain_shift(Chain* chain, std::int16_t shift);
void set_chain_leader(Chain* chain, std::int16_t x, std::int16_t y);
void update_chain(Chain* chain);
void draw_chain(const Chain* chain, std::uint8_t mode, std::int8_t colour, FrameBuffer& dest);

}  // namespace glimbor
