// read_object over a reader that is already open, so that a world reads all its objects through
// one reader instead of opening the file again for each, and the index of a file's lines that
// lets those reads pass over lines that cannot change what they read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "objects3d/objects3d.h"

namespace glimbor {

// What the reader finds on a line (a call of read_line_tokens), as bits.
enum LineBits : std::uint8_t {
  kLineName = 1,    // "Named" first, and another token: an object's name line
  kLineStop = 2,    // a single token: read_line_tokens gives 0
  kLineVertex = 4,  // the keywords, each with a token after it
  kLineVertices = 8,
  kLineFaces = 16,
  kLineFace = 32,
  kLineList = 64,
};

// The scans of an object's lines, each going on to the first line with one of these bits.
enum class LineScan : std::uint8_t {
  next_name,    // the next object: the end of this one's lines
  header,       // the end of the header
  vertex_list,  // the start of the vertex list
  vertices,     // a vertex or the face list
  faces,        // a face
};
inline constexpr std::size_t kLineScans = 5;

// Every line of a model file as the reader reads it from the start, from one pass. Read through
// the same reader functions, so each line is what a read from its start gives.
struct ModelLineIndex {
  static constexpr std::uint32_t kNone = UINT32_MAX;
  std::vector<std::uint32_t> start;  // the position a read of the line starts from
  std::vector<std::uint8_t> tokens;  // the tokens the line fills (at most kReaderTokenSlots)
  std::vector<std::uint8_t> bits;
  std::vector<std::int16_t> vertices_value, faces_value;  // the keywords' values
  // The latest earlier line that fills more slots: with the line itself, the lines whose
  // tokens the slots hold after reading up to it.
  std::vector<std::uint32_t> wider_before;
  // The latest line up to this one with "Vertices", with "Faces" (kNone: none).
  std::vector<std::uint32_t> last_vertices, last_faces;
  // For each scan: the first line from this one on that ends it (size(): none).
  std::array<std::vector<std::uint32_t>, kLineScans> scan_end;
  std::uint32_t lines_end = 0;  // the position after the last line
  std::uint32_t file_end = 0;   // the position once the reader has found the end of the file

  std::size_t size() const { return start.size(); }
  // The line a read from this position reads; size() at or after the last line's end; kNone for
  // a position inside a line.
  std::size_t line_at(std::uint32_t position) const;
};

// Reads the whole file through the reader and rewinds it. False (an empty index) when memory for
// the index cannot be had; the reads then go line by line.
bool build_line_index(ModelReader* reader, ModelLineIndex& index);

// The object that starts at position; the reader's tokens start empty, as in a reader of its own.
// With an index of the file, the reads pass over lines that cannot change the object.
bool read_object_with(ModelReader* reader, Object3D* obj, const char* name, std::int32_t position,
                      const ModelLineIndex* index = nullptr);

}  // namespace glimbor
