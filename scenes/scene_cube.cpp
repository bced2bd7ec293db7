// The cube scene: two texture-mapped cubes, point-symmetric about the centre, bounce over the
// opening's last picture; they spin faster with the music, then flip, shrink and fade. Forty
// unseen feedback frames at the end leave the haired-font scene's background in BufferB.
#include <array>
#include <cstdint>
#include <cstdlib>

#include "assets/assets.h"
#include "scenes/frame_loop.h"
#include "scenes/scenes.h"

namespace glimbor {

namespace {

using scene_loop::kFrameBytes;

// Twelve faces of six 16-bit values take 144 bytes, so the block has room to spare; a model of
// more than 41 faces would overrun it.
constexpr std::size_t kTextureBlockBytes = 500;
constexpr std::uint8_t kTextureMapped = 3;
constexpr std::uint8_t kStartAngleB = 30;
constexpr std::uint16_t kUpdateRate = 15000;
constexpr unsigned kSpinShift = 9;
constexpr std::int16_t kTitleY = 74;
constexpr std::uint8_t kTitleColour = 255;
constexpr int kClosingFrames = 40;
constexpr std::uint16_t kFlagKeepRecord = 2;

// u, v of corners a, b, c: each side maps the texture rectangle of columns 1-160, rows 1-100.
constexpr std::array<std::int16_t, 6> kEvenFaceTexture = {1, 100, 1, 1, 160, 1};
// Both face kinds share the diagonal from (1, 100) to (160, 1), so an even face and the odd one
// after it cover the whole rectangle between them.
constexpr std::array<std::int16_t, 6> kOddFaceTexture = {1, 100, 160, 1, 160, 100};

bool g_block_fails = false;

// The caller owns the block and releases it with std::free; null means the scene cannot run.
void* obtain_texture_block() {
  return g_block_fails ? nullptr : std::malloc(kTextureBlockBytes);
}

// Face f occupies values 6f to 6f + 5, so the array must hold six values for every face.
void fill_texture_block(std::int16_t* values, std::size_t faces) {
  for (std::size_t f = 0; f < faces; ++f) {
    const auto& corners = (f % 2 == 0) ? kEvenFaceTexture : kOddFaceTexture;
    for (std::size_t k = 0; k < corners.size(); ++k) values[6 * f + k] = corners[k];
  }
}

// Moves one axis and turns it on the frame that passes a limit; the turn counts from the next.
void bounce(std::int16_t& p, std::int16_t& v, std::int16_t low, std::int16_t high) {
  // The position goes one step past the limit before turning: with limits 80 and 240 and speed 1
  // it reaches 241, then returns to 240. A start further outside than one step would flip the
  // speed on every frame and stay stuck there.
  p = static_cast<std::int16_t>(p + v);
  if (p > high || p < low) v = static_cast<std::int16_t>(-v);
}

}  // namespace

// The setting stays in force for later runs of the scene until it is called again with false.
void set_cube_block_failure(bool fail) {
  g_block_fails = fail;
}

// The closing frames read DistortionMap, which is not built here, so build_distortion_map must
// have run before.
void scene_cube() {
  Object3D object;
  construct_object3d(&object);
  std::array<Vertex3, 8> vertices{};
  std::array<Face3, 12> faces{};
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const auto& v = assets::CubeVertices[i];
    vertices[i] = Vertex3{v[0], v[1], v[2]};
  }
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const auto& f = assets::CubeFaces[i];
    faces[i] = Face3{f[0], f[1], f[2]};
  }
  void* block = obtain_texture_block();
  if (block == nullptr) {
    // This exit comes before any storage is allocated or any picture, counter or music rate is
    // touched, so only the object itself needs undoing.
    destroy_object3d(&object, kFlagKeepRecord);
    return;
  }
  alloc_vertex_storage(&object, static_cast<std::uint16_t>(vertices.size()));
  alloc_face_storage(&object, static_cast<std::uint16_t>(faces.size()));
  set_vertex_array(&object, vertices.data());
  set_face_array(&object, faces.data());
  set_render_mode(&object, kTextureMapped);
  auto* texture_values = static_cast<std::int16_t*>(block);
  fill_texture_block(texture_values, faces.size());
  set_texture_coords(&object, texture_values, get_face_count(&object));
  // Keeps the picture on the screen as the background that each pass puts back into BufferB. The
  // first pass still draws over what BufferB already holds.
  copy_block(BufferC->data(), ScreenPointer->data(), kFrameBytes);
  transform_object(&object, 0, kStartAngleB, 0);
  RetraceCounter = 0;
  music_set_update_rate(kUpdateRate);

  std::int8_t stage = -2;
  scene_loop::PositionWatch watch;
  std::int16_t x = 80, y = 100;
  std::int16_t vx = 1, vy = 1;
  std::uint8_t spin = 0;
  std::int16_t s = 0;

  do {
    const MusicInfo& info = scene_loop::music_information();
    if (watch.changed(info.position)) {
      // Spin, title climb and palette fade all count refreshes from the latest position change, so
      // each starts again from zero here.
      RetraceCounter = 0;
      ++stage;
    }
    if (stage == 4 && info.row > 40) stage = 5;

    bounce(x, vx, 80, 240);
    bounce(y, vy, 0, 180);
    // At stage 2 with a count of 600 the spin grows by 1 + 3 = 4 per frame. The first pass has
    // already raised stage to -1, so the last term is not negative. The sum wraps at 256.
    spin = static_cast<std::uint8_t>(spin + (RetraceCounter.load() >> kSpinShift) +
                                     static_cast<unsigned>(stage + 1));
    const auto double_spin = static_cast<std::uint8_t>(2 * spin);
    set_angles(&object, double_spin, spin, double_spin);
    set_position_and_scale(&object, x, y, static_cast<float>(s));
    transform_object(&object, 0, 0, 0);
    scene_counters() = {true, stage, "spin", spin};
    wait_retrace();
    render_object(&object, *BufferB, *BufferA);
    // Only the position is set again, without another transform, so the second cube has the same
    // rotation: a first cube at (81, 101) puts this one at (239, 99).
    set_position_and_scale(&object, static_cast<std::int16_t>(320 - x),
                           static_cast<std::int16_t>(200 - y), static_cast<float>(s));
    render_object(&object, *BufferB, *BufferA);

    if (stage < 2) {
      draw_text("glimbor", 0, kTitleY, *BufferB, kTitleColour, 1);
    } else if (stage == 2) {
      // One row up per two refreshes: at a count of 100 the title stands on row 24, and past 148
      // its row is negative.
      const auto climb = static_cast<std::uint16_t>(RetraceCounter.load() >> 1);
      draw_text("glimbor", 0, static_cast<std::int16_t>(kTitleY - climb), *BufferB, kTitleColour,
                1);
    }
    // Starts from 0 and falls below it, one per frame from stage 4 on; the new value is used from
    // the next pass.
    if (stage > 3) --s;
    if (stage == 4) {
      set_palette_faded(PaletteShadow.data(),
                        static_cast<std::int16_t>(static_cast<std::uint16_t>(RetraceCounter >> 1)));
    }
    copy_block(ScreenPointer->data(), BufferB->data(), kFrameBytes);
    // Has to come after the copy to the screen, since it wipes the cubes and the title out of
    // BufferB.
    copy_block(BufferB->data(), BufferC->data(), kFrameBytes);
  } while (!scene_loop::escape_down() && stage < 5);

  for (int i = 0; i < kClosingFrames; ++i) {
    // Each pass warps BufferA into BufferB, so the result must be copied back for the next one to
    // build on it.
    apply_warp_rotated();
    copy_block(BufferA->data(), BufferB->data(), kFrameBytes);
  }
  // The object was handed a pointer into the block, so it is destroyed before the block is freed.
  destroy_object3d(&object, kFlagKeepRecord);
  std::free(block);
}

}  // namespace glimbor
