// What glimbor-view shows: the objects of a model file turning, rendered with the library into an
// off-screen buffer and copied to the screen each frame, or an Animator image drawn once.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "host/viewer/view_scene.h"

#include "hal/hal.h"
#include "host/common/frame_rgb.h"
#include "raster/raster.h"

namespace glimbor::host {
namespace {

constexpr std::uint16_t kFrameBytes = 64000;
constexpr std::uint8_t kCelMagicLow = 0x19;
constexpr std::uint8_t kCelMagicHigh = 0x91;

// Models are scaled to this radius, so that depths (Gouraud shade) and projected areas (flat
// shade) land in the palette's ramp whatever units the file uses.
constexpr double kModelRadius = 90.0;
// Gouraud shade is ((z + base) >> 1) - 200: with this base, depths -90 ... 90 give 138 ... 228.
constexpr std::uint8_t kGouraudBase = 255;
constexpr std::uint8_t kFlatBase = 40;  // flat shade is (area >> 6) + base
constexpr std::uint8_t kFixedColour = 180;
constexpr std::uint8_t kWireColour = 15;  // the renderer draws wireframes in colour 15
constexpr std::uint8_t kTextureDark = 70;
constexpr std::uint8_t kTextureLight = 200;
constexpr int kTextureTile = 16;
constexpr std::int16_t kTextureSpan = 127;
constexpr int kRampTop = 63;
constexpr int kPaletteEntries = 256;

// Black, then a ramp from dark blue to white; colour 15 is white for the wireframe.
void set_view_palette() {
  for (int i = 0; i < kPaletteEntries; ++i) {
    const double t = i / 255.0;
    auto component = [t](double floor, double gamma) {
      return static_cast<std::uint8_t>(
          std::lround(floor + (kRampTop - floor) * std::pow(t, gamma)));
    };
    std::uint8_t r = component(0, 1.8), g = component(2, 1.4), b = component(10, 0.9);
    if (i == 0) r = g = b = 0;
    if (i == kWireColour) r = g = b = kRampTop;
    set_dac_entry(static_cast<std::uint8_t>(i), r, g, b);
  }
}

void fill_texture(FrameBuffer& texture) {
  for (int y = 0; y < host::kFrameHeight; ++y) {
    for (int x = 0; x < host::kFrameWidth; ++x) {
      const bool light = ((x / kTextureTile) + (y / kTextureTile)) % 2 == 0;
      texture[static_cast<std::size_t>(y * host::kFrameWidth + x)] =
          light ? kTextureLight : kTextureDark;
    }
  }
}

bool load_image(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[6] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const int width = header[2] | header[3] << 8;
  const int height = header[4] | header[5] << 8;
  // Smaller images are centred.
  const auto x =
      static_cast<std::int16_t>(width < host::kFrameWidth ? (host::kFrameWidth - width) / 2 : 0);
  const auto y = static_cast<std::int16_t>(
      height < host::kFrameHeight ? (host::kFrameHeight - height) / 2 : 0);
  ScreenPointer->fill(0);
  const bool ok =
      load_cel_palette(path.c_str(), 0) && load_cel_image(path.c_str(), x, y, *ScreenPointer, 0, 0);
  std::fflush(stdout);
  if (!ok) error = "cannot read the image " + path;
  return ok;
}

}  // namespace

bool is_cel_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char magic[2] = {};
  in.read(reinterpret_cast<char*>(magic), sizeof magic);
  return in.gcount() == 2 && magic[0] == kCelMagicLow && magic[1] == kCelMagicHigh;
}

ViewScene::ViewScene()
    : back_(std::make_unique<FrameBuffer>()), texture_(std::make_unique<FrameBuffer>()) {
  back_->fill(0);
  fill_texture(*texture_);
}

ViewScene::~ViewScene() {
  release_world(&world_);
}

bool ViewScene::load(const std::string& path, std::uint8_t mode, std::string& error) {
  mode_ = mode;
  if (is_cel_file(path)) {
    image_ = true;
    return load_image(path, error);
  }
  image_ = false;
  const bool loaded = load_world(&world_, path.c_str());
  std::printf("\n");
  std::fflush(stdout);
  if (!loaded) {
    error = "cannot read the model file " + path;
    return false;
  }
  if (world_.object_count <= 0) {
    error = "no objects in " + path;
    return false;
  }
  set_view_palette();
  fit_objects();
  apply_mode();
  world_rotate(&world_, 0, 0, 0);
  return true;
}

// Scales every object by one factor, so the scene keeps its layout and fills the frame.
void ViewScene::fit_objects() {
  double radius = 0;
  for (std::int16_t i = 0; i < world_.object_count; ++i) {
    const Object3D& obj = world_.objects[i];
    for (std::uint16_t v = 0; v < obj.vertex_count; ++v) {
      const Vertex3& p = obj.vertices[v];
      radius = std::max(radius,
                        std::sqrt(static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y +
                                  static_cast<double>(p.z) * p.z));
    }
  }
  if (radius == 0) return;
  const double factor = kModelRadius / radius;
  for (std::int16_t i = 0; i < world_.object_count; ++i) {
    Object3D& obj = world_.objects[i];
    for (std::uint16_t v = 0; v < obj.vertex_count; ++v) {
      Vertex3& p = obj.vertices[v];
      p = Vertex3{static_cast<std::int16_t>(std::lround(p.x * factor)),
                  static_cast<std::int16_t>(std::lround(p.y * factor)),
                  static_cast<std::int16_t>(std::lround(p.z * factor))};
    }
    // The file gives no texture coordinates: every face shows the same corner of the texture.
    std::vector<std::int16_t> coords(std::size_t{obj.face_count} * 6);
    for (std::size_t f = 0; f < obj.face_count; ++f) {
      const std::int16_t face[6] = {0, 0, kTextureSpan, 0, 0, kTextureSpan};
      std::copy(std::begin(face), std::end(face),
                coords.begin() + static_cast<std::ptrdiff_t>(6 * f));
    }
    set_texture_coords(&obj, coords.data(), obj.face_count);
  }
}

void ViewScene::apply_mode() {
  world_set_render_mode(&world_, mode_);
  for (std::int16_t i = 0; i < world_.object_count; ++i) {
    world_.objects[i].base_colour = mode_ == 2 ? kGouraudBase : kFlatBase;
    world_.objects[i].fixed_colour = kFixedColour;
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

void ViewScene::frame() {
  if (image_) return;
  if (paused_) {
    world_rotate(&world_, 0, 0, 0);
  } else {
    world_rotate(&world_, da_, db_, dc_);
  }
  fill_block(back_->data(), 0, kFrameBytes);
  world_render(&world_, *back_, *texture_);
  copy_block(ScreenPointer->data(), back_->data(), kFrameBytes);
}

}  // namespace glimbor::host
