// One pass over a model file that records, for every line, what the object reader finds there.
#include <strings.h>

#include <algorithm>
#include <new>

#include "objects3d/object_reading.h"
#include "objects3d/objects3d.h"

namespace glimbor {
namespace {

// A line carrying any bit of a row ends that row's scan. kLineStop is among them because
// read_line_tokens returns 0 for a line of one token.
constexpr std::array<std::uint8_t, kLineScans> kScanEnds = {
    kLineName,                                        // next_name
    kLineName | kLineStop | kLineVertex,              // header
    kLineName | kLineStop | kLineVertex | kLineList,  // vertex_list
    kLineName | kLineStop | kLineVertex | kLineFace,  // vertices
    kLineName | kLineStop | kLineFace,                // faces
};

// Works on the line read last, through the reader's slots. vertices and faces keep the caller's
// values when their keyword is absent.
std::uint8_t line_bits(ModelReader* reader, std::int16_t& vertices, std::int16_t& faces) {
  std::uint8_t bits = 0;
  if (reader->token_count == 1) bits |= kLineStop;
  if (reader->token_count > 1 && strcasecmp(token_text(reader, 0), "Named") == 0) {
    bits |= kLineName;
  }
  if (find_keyword(reader, "Vertex")) bits |= kLineVertex;
  if (find_keyword(reader, "Vertices")) {
    bits |= kLineVertices;
    // Taken at once, because the next find_keyword that matches overwrites the value.
    vertices = keyword_value(reader);
  }
  if (find_keyword(reader, "Faces")) {
    bits |= kLineFaces;
    faces = keyword_value(reader);
  }
  if (find_keyword(reader, "Face")) bits |= kLineFace;
  if (find_keyword(reader, "list")) bits |= kLineList;
  return bits;
}

void fill_links(ModelLineIndex& index) {
  const std::size_t n = index.size();
  index.wider_before.resize(n);
  index.last_vertices.resize(n);
  index.last_faces.resize(n);
  std::vector<std::uint32_t> wider;  // lines with ever fewer tokens, the latest last
  std::uint32_t vertices = ModelLineIndex::kNone;
  std::uint32_t faces = ModelLineIndex::kNone;
  for (std::uint32_t i = 0; i < n; ++i) {
    while (!wider.empty() && index.tokens[wider.back()] <= index.tokens[i]) wider.pop_back();
    index.wider_before[i] = wider.empty() ? ModelLineIndex::kNone : wider.back();
    wider.push_back(i);
    if ((index.bits[i] & kLineVertices) != 0) vertices = i;
    if ((index.bits[i] & kLineFaces) != 0) faces = i;
    index.last_vertices[i] = vertices;
    index.last_faces[i] = faces;
  }
  for (std::size_t s = 0; s < kLineScans; ++s) {
    std::vector<std::uint32_t>& end = index.scan_end[s];
    end.resize(n);
    // The value n stands for no ending line; going backwards gives each line the first ending line
    // at or after itself.
    auto next = static_cast<std::uint32_t>(n);
    for (std::size_t i = n; i-- > 0;) {
      if ((index.bits[i] & kScanEnds[s]) != 0) next = static_cast<std::uint32_t>(i);
      end[i] = next;
    }
  }
}

}  // namespace

// Gives size() from lines_end on, and kNone for a position where no recorded line starts. The
// binary search relies on start being in ascending order.
std::size_t ModelLineIndex::line_at(std::uint32_t position) const {
  if (position >= lines_end) return size();
  const auto at = std::lower_bound(start.begin(), start.end(), position);
  return at != start.end() && *at == position ? static_cast<std::size_t>(at - start.begin())
                                              : kNone;
}

// False means that memory ran out, and index is then empty. Either way the file is rewound, but
// the reader's slots and position keep what the pass left in them.
bool build_line_index(ModelReader* reader, ModelLineIndex& index) {
  index = ModelLineIndex{};
  try {
    rewind_reader(reader);
    // rewind_reader moves only the file, and the first line's start is taken from this field.
    reader->position = 0;
    for (;;) {
      // Taken before the read, so a line's start also covers the empty lines skipped ahead of it.
      const std::uint32_t before = reader_position(reader);
      read_line_tokens(reader);
      // A line always fills a token; a read that fills none found the end (after empty lines).
      if (reader->token_count == 0) {
        index.file_end = reader_position(reader);
        break;
      }
      std::int16_t vertices = 0;
      std::int16_t faces = 0;
      index.start.push_back(before);
      index.tokens.push_back(reader->token_count);
      index.bits.push_back(line_bits(reader, vertices, faces));
      index.vertices_value.push_back(vertices);
      index.faces_value.push_back(faces);
      index.lines_end = reader_position(reader);
    }
    fill_links(index);
  } catch (const std::bad_alloc&) {
    index = ModelLineIndex{};
    rewind_reader(reader);
    return false;
  }
  rewind_reader(reader);
  return true;
}

}  // namespace glimbor
