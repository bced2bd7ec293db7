// What glimbor-view shows: the objects of a model file turning, rendered with the library into an
// off-screen buffer and copied to the screen each frame, or an Animator image drawn once.
#include "host/viewer/view_scene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <utility>

#include "host/common/frame_rgb.h"
#include "host/viewer/view_look.h"
#include "raster/raster.h"

namespace glimbor::host {
namespace {

constexpr std::uint16_t kFrameBytes = 64000;
constexpr std::size_t kCelPixelsStart = 800;  // after the magic, the sizes and the palette
constexpr int kOverlayX = 4;
constexpr int kOverlayY = 4;
constexpr int kOverlayLine = 9;

std::uint16_t le16(const std::vector<char>& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

// The readers' messages end their lines: the world's total has no line end of its own, nor do a
// few of the image reader's messages.
std::string ended_lines(std::string text, const std::string& path) {
  const std::string total = "Total objetos en " + path + "=";
  if (text.rfind(total, 0) == 0) {
    std::size_t at = total.size();
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) ++at;
    if (at < text.size() && text[at] != '\n') text.insert(at, "\n");
  }
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

// The first line after the world's total, and how many more follow: what went wrong.
std::string problems_of(const std::string& messages, const std::string& path) {
  std::string first;
  std::size_t more = 0;
  std::size_t at = 0;
  while (at < messages.size()) {
    std::size_t end = messages.find('\n', at);
    if (end == std::string::npos) end = messages.size();
    const std::string line = messages.substr(at, end - at);
    if (!line.empty() && line.rfind("Total objetos en " + path + "=", 0) != 0) {
      if (first.empty()) {
        first = line;
      } else {
        ++more;
      }
    }
    at = end + 1;
  }
  return more == 0 ? first : first + ", and " + std::to_string(more) + " more";
}

void show_messages(const std::string& messages, std::FILE* to) {
  std::fputs(messages.c_str(), to);
  std::fflush(to);
}

constexpr std::size_t kCelHeaderBytes = 6;  // magic, width, height

// Why the image reader refused a file, in the viewer's words: the reader's own message names
// only the symptom.
std::string image_refusal(const std::vector<char>& b) {
  const bool magic = b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0x19 &&
                     static_cast<unsigned char>(b[1]) == 0x91;
  if (!magic) return "it does not start with an Animator image's magic bytes 19 91";
  if (b.size() < kCelHeaderBytes) {
    return "the file ends inside its " + std::to_string(kCelHeaderBytes) + "-byte header, after " +
           std::to_string(b.size()) + " bytes";
  }
  if (le16(b, 2) == 0 || le16(b, 4) == 0) {
    return "the image is " + std::to_string(le16(b, 2)) + " x " + std::to_string(le16(b, 4)) +
           " pixels: there is nothing to show";
  }
  return {};
}

// Why a model whose file was read has nothing to draw, where the viewer can tell.
std::string model_emptiness(const std::vector<char>& b) {
  const bool cr = std::find(b.begin(), b.end(), '\r') != b.end();
  const bool lf = std::find(b.begin(), b.end(), '\n') != b.end();
  if (cr && !lf) return "its lines end in CR alone, which the reader does not take for line ends";
  return {};
}

// The object headers the reader counts: lines with "Vertices" followed by another word (":", "="
// and '"' are blanks). Counted in 64 bits, to tell when the reader's 16-bit count wrapped.
std::uint64_t header_lines(const std::vector<char>& b) {
  std::uint64_t count = 0;
  std::size_t at = 0;
  while (at < b.size()) {
    std::size_t end = at;
    while (end < b.size() && b[end] != '\n') ++end;
    bool after_keyword = false;
    for (std::size_t i = at; i < end;) {
      while (i < end && (b[i] == ' ' || b[i] == '\t' || b[i] == ':' || b[i] == '=' || b[i] == '"' ||
                         b[i] == '\r')) {
        ++i;
      }
      const std::size_t word = i;
      while (i < end && b[i] != ' ' && b[i] != '\t' && b[i] != ':' && b[i] != '=' && b[i] != '"' &&
             b[i] != '\r') {
        ++i;
      }
      if (i == word) break;
      if (after_keyword) {
        ++count;
        break;
      }
      after_keyword = std::string_view(&b[word], i - word) == "Vertices";
    }
    at = end + 1;
  }
  return count;
}

constexpr std::uint64_t kReaderObjectCount = 65536;  // the reader counts objects in 16 bits

bool drawable(const Object3D& obj) {
  return obj.vertices != nullptr && obj.transformed != nullptr && obj.faces != nullptr &&
         obj.tex_coords != nullptr && obj.depths != nullptr && obj.order != nullptr &&
         obj.vertex_count > 0 && obj.face_count > 0;
}

std::string file_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

ViewScene::ViewScene()
    : back_(std::make_unique<FrameBuffer>()), texture_(std::make_unique<FrameBuffer>()) {
  back_->fill(0);
  fill_view_texture(*texture_);
}

ViewScene::~ViewScene() {
  release_world(&world_);
}

bool ViewScene::load(const ViewInput& input, std::uint8_t mode, std::string& error) {
  mode_ = mode;
  image_ = input.image;
  title_ = file_name(input.path);
  try {
    return image_ ? load_image(input, error) : load_model(input, error);
  } catch (const std::bad_alloc&) {
    error = "not enough memory to load " + input.path;
    return false;
  }
}

bool ViewScene::load_image(const ViewInput& input, std::string& error) {
  const std::vector<char>& b = input.bytes;
  const PrivateCopy copy(std::string(b.begin(), b.end()));
  if (!copy.ok()) {
    error = "cannot keep a copy of " + input.path;
    return false;
  }
  const std::size_t width = b.size() >= 6 ? le16(b, 2) : 0;
  const std::size_t height = b.size() >= 6 ? le16(b, 4) : 0;
  // Smaller images are centred.
  const auto x = static_cast<std::int16_t>(width < kFrameWidth ? (kFrameWidth - width) / 2 : 0);
  const auto y = static_cast<std::int16_t>(height < kFrameHeight ? (kFrameHeight - height) / 2 : 0);
  ScreenPointer->fill(0);
  bool ok = false;
  const std::string messages = ended_lines(
      reader_messages(copy, input.path,
                      [&] {
                        ok = load_cel_image(copy.name().c_str(), x, y, *ScreenPointer, 0, 0) &&
                             load_cel_palette(copy.name().c_str(), 0);
                      }),
      input.path);
  if (!ok) {
    show_messages(messages, messages_);
    const std::string why = image_refusal(b);
    error = "cannot read the image " + input.path +
            (messages.empty() ? "" : " (" + problems_of(messages, input.path) + ")") +
            (why.empty() ? "" : ": " + why);
    return false;
  }
  show_messages(messages, messages_);
  // The reader does not notice a file that ends early: say what is missing.
  const std::size_t pixels =
      std::min<std::size_t>(width, kFrameWidth) * std::min<std::size_t>(height, kFrameHeight);
  const std::size_t have = b.size() > kCelPixelsStart ? b.size() - kCelPixelsStart : 0;
  if (b.size() < kCelPixelsStart) {
    std::fprintf(stderr, "glimbor-view: warning: %s ends inside its palette (%zu of %zu bytes)\n",
                 input.path.c_str(), b.size(), kCelPixelsStart);
  } else if (have < pixels) {
    std::fprintf(stderr, "glimbor-view: warning: %s is cut short: %zu of its %zu pixels\n",
                 input.path.c_str(), have, pixels);
  }
  counts_ = std::to_string(width) + " x " + std::to_string(height);
  return true;
}

bool ViewScene::load_model(const ViewInput& input, std::string& error) {
  // The reader takes the last two characters of every line for CR LF.
  const PrivateCopy copy(with_dos_line_ends(input.bytes));
  if (!copy.ok()) {
    error = "cannot keep a copy of " + input.path;
    return false;
  }
  bool loaded = false;
  const std::string messages = ended_lines(
      reader_messages(copy, input.path, [&] { loaded = load_world(&world_, copy.name().c_str()); }),
      input.path);
  show_messages(messages, messages_);
  const std::string problems = problems_of(messages, input.path);
  if (!loaded) {
    error = "cannot read the model file " + input.path +
            (problems.empty() ? "" : " (" + problems + ")");
    return false;
  }
  const std::uint64_t headers = header_lines(input.bytes);
  if (headers >= kReaderObjectCount) {
    std::fprintf(stderr,
                 "glimbor-view: warning: %s has %llu objects; the reader counts them in 16 bits "
                 "and takes only %d of them\n",
                 input.path.c_str(), static_cast<unsigned long long>(headers),
                 static_cast<int>(world_.object_count));
  }
  keep_drawable_objects();
  if (unit_vertices_.empty()) {
    const std::string why = model_emptiness(input.bytes);
    error = (world_.object_count <= 0 ? "no objects in " : "nothing to draw in ") + input.path +
            (problems.empty() ? "" : " (" + problems + ")") + (why.empty() ? "" : ": " + why);
    return false;
  }
  if (!problems.empty()) {
    std::fprintf(stderr, "glimbor-view: warning: some objects of %s are not shown\n",
                 input.path.c_str());
  }
  if (reversed_) reverse_windings();
  set_view_palette();
  apply_mode();
  world_rotate(&world_, 0, 0, 0);
  return true;
}

// An object whose storage could not be obtained, or that the reader refused, is left out: it
// keeps no geometry, so nothing reads its missing arrays. The others are measured once.
void ViewScene::keep_drawable_objects() {
  unit_vertices_.clear();
  double radius = 0;
  std::size_t vertices = 0, faces = 0, shown = 0;
  for (std::int16_t i = 0; i < world_.object_count; ++i) {
    Object3D& obj = world_.objects[i];
    if (!drawable(obj)) {
      obj.vertex_count = 0;
      obj.face_count = 0;
      continue;
    }
    for (std::uint16_t v = 0; v < obj.vertex_count; ++v) {
      const Vertex3& p = obj.vertices[v];
      radius = std::max(radius, std::hypot(static_cast<double>(p.x), static_cast<double>(p.y),
                                           static_cast<double>(p.z)));
    }
    vertices += obj.vertex_count;
    faces += obj.face_count;
    ++shown;
  }
  if (radius == 0) radius = 1;
  largest_unit_area_ = 0;
  for (std::int16_t i = 0; i < world_.object_count; ++i) {
    Object3D& obj = world_.objects[i];
    if (obj.face_count == 0) {
      unit_vertices_.emplace_back();
      continue;
    }
    auto& unit = unit_vertices_.emplace_back(obj.vertex_count);
    for (std::uint16_t v = 0; v < obj.vertex_count; ++v) {
      const Vertex3& p = obj.vertices[v];
      unit[v] = {p.x / radius, p.y / radius, p.z / radius};
    }
    for (std::uint16_t f = 0; f < obj.face_count; ++f) {
      const Face3& face = obj.faces[f];
      const auto& a = unit[static_cast<std::size_t>(face.a)];
      const auto& b = unit[static_cast<std::size_t>(face.b)];
      const auto& c = unit[static_cast<std::size_t>(face.c)];
      const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const double w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      largest_unit_area_ = std::max(largest_unit_area_,
                                    std::hypot(u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                               u[0] * w[1] - u[1] * w[0]));
    }
    // The file gives no texture coordinates: every face shows the same triangle of the texture.
    std::vector<std::int16_t> coords(std::size_t{obj.face_count} * 6);
    for (std::size_t f = 0; f < obj.face_count; ++f) {
      const std::int16_t corners[6] = {0, 0, kTextureSpan, 0, 0, kTextureSpan};
      std::copy(std::begin(corners), std::end(corners),
                coords.begin() + static_cast<std::ptrdiff_t>(6 * f));
    }
    set_texture_coords(&obj, coords.data(), obj.face_count);
  }
  if (shown == 0) unit_vertices_.clear();
  counts_ = std::to_string(shown) + (shown == 1 ? " object, " : " objects, ") +
            std::to_string(vertices) + " vertices, " + std::to_string(faces) + " faces";
}

void ViewScene::reverse_windings() {
  for (std::int16_t i = 0; i < world_.object_count; ++i) {
    Object3D& obj = world_.objects[i];
    for (std::uint16_t f = 0; f < obj.face_count; ++f) std::swap(obj.faces[f].b, obj.faces[f].c);
  }
}

void ViewScene::set_winding_reversed(bool reversed) {
  if (reversed == reversed_) return;
  reversed_ = reversed;
  if (!image_) reverse_windings();
}

// Each mode fits the model to its own size: the flat shade grows with the faces' area and the
// Gouraud shade with their depth, so both spread over the palette's ramp; the scale brings the
// picture back to the same size on screen.
void ViewScene::apply_mode() {
  const ModeFit fit = mode_fit(mode_, largest_unit_area_);
  world_set_render_mode(&world_, mode_);
  for (std::int16_t i = 0; i < world_.object_count; ++i) {
    Object3D& obj = world_.objects[i];
    obj.base_colour = fit.base_colour;
    obj.fixed_colour = kFixedColour;
    set_position_and_scale(&obj, obj.centre_x, obj.centre_y,
                           static_cast<float>(fit.radius / kScreenRadius));
    if (obj.face_count == 0) continue;
    const auto& unit = unit_vertices_[static_cast<std::size_t>(i)];
    for (std::uint16_t v = 0; v < obj.vertex_count; ++v) {
      obj.vertices[v] = Vertex3{static_cast<std::int16_t>(std::lround(unit[v][0] * fit.radius)),
                                static_cast<std::int16_t>(std::lround(unit[v][1] * fit.radius)),
                                static_cast<std::int16_t>(std::lround(unit[v][2] * fit.radius))};
    }
  }
}

void ViewScene::set_mode(std::uint8_t mode) {
  mode_ = mode;
  if (!image_) apply_mode();
}

void ViewScene::set_spin(std::uint8_t da, std::uint8_t db, std::uint8_t dc) {
  da_ = da;
  db_ = db;
  dc_ = dc;
}

void ViewScene::nudge_spin(int da, int db, int dc) {
  da_ = static_cast<std::uint8_t>(da_ + da);
  db_ = static_cast<std::uint8_t>(db_ + db);
  dc_ = static_cast<std::uint8_t>(dc_ + dc);
}

void ViewScene::toggle_pause() {
  paused_ = !paused_;
}

void ViewScene::draw_overlay() {
  draw_small_text(*back_, kOverlayX, kOverlayY, title_);
  draw_small_text(*back_, kOverlayX, kOverlayY + kOverlayLine, counts_);
  std::string mode = "mode " + std::to_string(mode_) + " " + mode_name(mode_);
  if (!reversed_) mode += ", file winding";
  draw_small_text(*back_, kOverlayX, kOverlayY + 2 * kOverlayLine, mode);
}

// The library's transform repeats a term of its first row as the first entry of its third (the
// depth), so at most angles the depths are not the model's: they would order and shade the faces
// wrongly. The viewer puts the rotation's own depth, the cross product of the first two rows, in
// their place; the pictures then show the model as it stands.
void ViewScene::correct_depths() {
  constexpr std::int16_t kUnit = 16384;
  for (std::int16_t i = 0; i < world_.object_count; ++i) {
    Object3D& obj = world_.objects[i];
    if (obj.face_count == 0) continue;
    const Vertex3 cx = rotate_point(obj.angle_a, obj.angle_b, obj.angle_c, kUnit, 0, 0);
    const Vertex3 cy = rotate_point(obj.angle_a, obj.angle_b, obj.angle_c, 0, kUnit, 0);
    const Vertex3 cz = rotate_point(obj.angle_a, obj.angle_b, obj.angle_c, 0, 0, kUnit);
    const double r0[3] = {cx.x / double{kUnit}, cy.x / double{kUnit}, cz.x / double{kUnit}};
    const double r1[3] = {cx.y / double{kUnit}, cy.y / double{kUnit}, cz.y / double{kUnit}};
    const double r2[3] = {r0[1] * r1[2] - r0[2] * r1[1], r0[2] * r1[0] - r0[0] * r1[2],
                          r0[0] * r1[1] - r0[1] * r1[0]};
    for (std::uint16_t v = 0; v < obj.vertex_count; ++v) {
      const Vertex3& p = obj.vertices[v];
      obj.transformed[v].z =
          static_cast<std::int16_t>(std::lround(r2[0] * p.x + r2[1] * p.y + r2[2] * p.z));
    }
  }
}

void ViewScene::frame() {
  if (image_) return;
  if (paused_) {
    world_rotate(&world_, 0, 0, 0);
  } else {
    world_rotate(&world_, da_, db_, dc_);
  }
  correct_depths();
  fill_block(back_->data(), 0, kFrameBytes);
  world_render(&world_, *back_, *texture_);
  draw_overlay();
  copy_block(ScreenPointer->data(), back_->data(), kFrameBytes);
}

}  // namespace glimbor::host
