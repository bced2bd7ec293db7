// read_object: one object of an ASC text export (name line, header with the counts, vertex list,
// face list) into an Object3D, and print_object_info.
#include <strings.h>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "objects3d/object_reading.h"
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

// The shortest lines a list entry can take: "Vertex 0" and "Face 0", each with the two characters
// the reader drops from every line.
constexpr std::uint64_t kShortestVertexLine = 10;
constexpr std::uint64_t kShortestFaceLine = 8;

// Lines a skip must pass over before it pays for the reads that restore the slots.
constexpr std::size_t kShortestSkip = kReaderTokenSlots + 2;

// The lines of one object. A name line ends them once the header has given its counts: a list
// shorter than its count then stops at the next object instead of running through the rest of
// the file (and taking the next object's entries).
class ObjectLines {
 public:
  ObjectLines(ModelReader* reader, const ModelLineIndex* index) : reader_(reader), index_(index) {}
  ModelReader* reader() const { return reader_; }
  void end_at_next_name() { end_at_name_ = true; }

  // As read_line_tokens; 0 from the next object's name line on.
  std::int16_t next() {
    if (at_next_object_) return 0;
    const std::int16_t last = read_line_tokens(reader_);
    if (last != 0 && end_at_name_ && is_name_line(reader_)) {
      at_next_object_ = true;
      return 0;
    }
    return last;
  }

  // Passes over the lines before the first that ends the scan (the next object's name line and a
  // line of one token end every scan), and returns them as [first, last) of the index. The reader
  // is left as reading each of them would leave it: its slots hold the tokens of the lines that
  // filled them last, which are read again in their order. Without an index, or before the
  // header has given its counts, nothing is passed over.
  std::pair<std::size_t, std::size_t> skip(LineScan scan) {
    if (index_ == nullptr || !end_at_name_ || at_next_object_) return {0, 0};
    const std::size_t first = index_->line_at(reader_->position);
    if (first >= index_->size()) return {0, 0};
    const std::size_t last = index_->scan_end[static_cast<std::size_t>(scan)][first];
    if (last - first < kShortestSkip) return {0, 0};
    std::vector<std::uint32_t> fillers;
    for (std::uint32_t k = static_cast<std::uint32_t>(last - 1);
         k != ModelLineIndex::kNone && k >= first; k = index_->wider_before[k]) {
      fillers.push_back(k);
    }
    for (auto k = fillers.rbegin(); k != fillers.rend(); ++k) {
      seek_reader(reader_, static_cast<std::int32_t>(index_->start[*k]));
      read_line_tokens(reader_);
    }
    const std::uint32_t to = last < index_->size() ? index_->start[last] : index_->lines_end;
    seek_reader(reader_, static_cast<std::int32_t>(to));
    reader_->position = to;
    return {first, last};
  }

  // The bytes from the current position to the next object's name line or the end of the file.
  // The reader is left as it was: its current line is read again by the lists.
  std::uint64_t bytes_left() {
    if (at_next_object_) return 0;
    const std::uint32_t from = reader_->position;
    if (index_ != nullptr && end_at_name_) {
      const std::size_t at = index_->line_at(from);
      if (at != ModelLineIndex::kNone) {
        const std::size_t name =
            at < index_->size()
                ? index_->scan_end[static_cast<std::size_t>(LineScan::next_name)][at]
                : at;
        const std::uint32_t end = name < index_->size() ? index_->start[name] : index_->file_end;
        return end > from ? end - from : 0;
      }
    }
    const ModelReader saved = *reader_;
    std::uint32_t end = saved.position;
    for (;;) {
      const std::uint32_t before = reader_->position;
      const std::int16_t last = next();
      if (at_next_object_) {
        end = before;
        break;
      }
      if (last == 0 && reader_->position == before) break;  // nothing more was read
      end = reader_->position;
    }
    *reader_ = saved;
    seek_reader(reader_, static_cast<std::int32_t>(saved.position));
    at_next_object_ = false;
    return end > saved.position ? end - saved.position : 0;
  }

  static bool is_name_line(const ModelReader* reader) {
    return strcasecmp(token_text(reader, 0), "Named") == 0;
  }

 private:
  ModelReader* reader_;
  const ModelLineIndex* index_;
  bool end_at_name_ = false;
  bool at_next_object_ = false;
};

// Header lines up to the one holding "Vertex". Counts it does not give keep the object's.
// Lines passed over in the header give their counts all the same: the last of each counts.
void read_header(ObjectLines& lines, const ModelLineIndex* index, Object3D* obj,
                 std::int32_t& vertices, std::int32_t& faces) {
  ModelReader* reader = lines.reader();
  for (;;) {
    const auto [first, last] = lines.skip(LineScan::header);
    if (last > first) {
      const std::uint32_t v = index->last_vertices[last - 1];
      const std::uint32_t f = index->last_faces[last - 1];
      if (v != ModelLineIndex::kNone && v >= first) vertices = index->vertices_value[v];
      if (f != ModelLineIndex::kNone && f >= first) faces = index->faces_value[f];
    }
    if (lines.next() == 0) break;
    if (ObjectLines::is_name_line(reader)) set_object_name(obj, token_text(reader, kSlotName));
    if (find_keyword(reader, "Vertices")) {
      vertices = keyword_value(reader);
      lines.end_at_next_name();
    }
    if (find_keyword(reader, "Faces")) faces = keyword_value(reader);
    if (find_keyword(reader, "Vertex")) break;
  }
  lines.end_at_next_name();
}

void read_vertices(ObjectLines& lines, Object3D* obj) {
  ModelReader* reader = lines.reader();
  while (!find_keyword(reader, "Vertex") && !find_keyword(reader, "list")) {
    lines.skip(LineScan::vertex_list);
    if (lines.next() == 0) break;
  }
  obj->load_counter = 0;
  for (;;) {
    lines.skip(LineScan::vertices);
    if (lines.next() == 0) break;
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

void read_faces(ObjectLines& lines, Object3D* obj) {
  ModelReader* reader = lines.reader();
  obj->load_counter = 0;
  for (;;) {
    lines.skip(LineScan::faces);
    if (lines.next() == 0) break;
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

bool read_object_from(ModelReader* reader, Object3D* obj, const char* name, std::int32_t position,
                      const ModelLineIndex* index) {
  seek_reader(reader, position);
  ObjectLines lines(reader, index);
  std::int32_t vertices = obj->vertex_count;
  std::int32_t faces = obj->face_count;
  read_header(lines, index, obj, vertices, faces);
  // Every listed vertex and face takes a line of its own: counts that the rest of the object
  // cannot hold come from a damaged header, and would only claim storage.
  if (vertices < 0 || faces < 0 ||
      static_cast<std::uint64_t>(vertices) * kShortestVertexLine +
              static_cast<std::uint64_t>(faces) * kShortestFaceLine >
          lines.bytes_left()) {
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
  read_vertices(lines, obj);
  read_faces(lines, obj);
  if (!check_faces(obj, name)) {
    drop_geometry(obj);
    return false;
  }
  for (std::uint16_t i = 0; i < obj->vertex_count; ++i) obj->transformed[i] = obj->vertices[i];
  return true;
}

}  // namespace

bool read_object_with(ModelReader* reader, Object3D* obj, const char* name, std::int32_t position,
                      const ModelLineIndex* index) {
  obj->load_counter = 0;
  if (reader_status(reader) != 1) {
    std::printf("Error al abrir %s\n", name);
    return false;
  }
  // Slot 9 of a vertex line may read a slot that an earlier line filled: an earlier object's
  // lines must not decide this object's axis order.
  reader->slots = {};
  reader->last_token = 0;
  reader->token_count = 0;
  return read_object_from(reader, obj, name, position, index);
}

bool read_object(Object3D* obj, const char* name, std::int32_t position) {
  ModelReader reader;
  open_model_reader(&reader, name);
  const bool read = read_object_with(&reader, obj, name, position);
  close_model_reader(&reader, 2);
  return read;
}

void print_object_info(const Object3D* obj) {
  std::printf("Nombre  : %s\n", obj->name != nullptr ? obj->name : "");
  std::printf("Vertices: %d\n", obj->vertex_count);
  std::printf("Caras   : %d\n", obj->face_count);
}

}  // namespace glimbor
