/*
 * Gives each scene test a fresh simulated machine and records what it presents. The constructor
 * prepares the globals that scenes draw with, then hooks the display, so that each presented frame
 * runs the retrace callback and is summed up in presented. A script supplies the music position,
 * and the destructor unhooks both.
 */
#include "tests/scenes/scene_rig.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

namespace glimbor::testing {

namespace {

std::uint64_t fnv1a(const std::uint8_t* p, std::size_t n, std::uint64_t h) {
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ULL;
  }
  return h;
}

// The work areas are the same blocks for every rig, cleared each time.
void fresh_work_areas() {
  // ASSERT_TRUE needs a function returning void, so it cannot stand in the constructor itself.
  ASSERT_TRUE(allocate_buffers());
}

}  // namespace

Picture picture_of(const FrameBuffer& buf) {
  return Picture(buf.begin(), buf.begin() + kFramePixels);
}

std::unique_ptr<FrameBuffer> zero_buffer() {
  return std::make_unique<FrameBuffer>();
}

std::unique_ptr<FrameBuffer> copy_buffer(const FrameBuffer& buf) {
  return std::make_unique<FrameBuffer>(buf);
}

void copy_frame(FrameBuffer& dst, const FrameBuffer& src) {
  std::copy_n(src.begin(), kFramePixels, dst.begin());
}

void warp_rotated_on(FrameBuffer& a, FrameBuffer& b) {
  // The warp works on the global buffer pointers, so they are switched for the call and then put
  // back for the scene.
  FrameBuffer* saved_a = BufferA;
  FrameBuffer* saved_b = BufferB;
  BufferA = &a;
  BufferB = &b;
  apply_warp_rotated();
  BufferA = saved_a;
  BufferB = saved_b;
}

void warp_mirrored_on(FrameBuffer& a, FrameBuffer& b) {
  FrameBuffer* saved_a = BufferA;
  FrameBuffer* saved_b = BufferB;
  BufferA = &a;
  BufferB = &b;
  apply_warp_mirrored();
  BufferA = saved_a;
  BufferB = saved_b;
}

std::size_t differing_pixels(const Picture& a, const Picture& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < kFramePixels; ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

SceneRig::SceneRig() {
  install_machine(&machine);
  fresh_work_areas();
  init_glyph_table();
  set_video_mode(pc::kModeGraphics320x200);
  RetraceCounter = 0;
  reset_runtime_rand();
  machine.set_display([this](const pc::Frame& frame) {
    retrace_callback();
    PresentedFrame p;
    p.hash = fnv1a(frame.pixels, kFramePixels, 0xcbf29ce484222325ULL);
    // Seeding with the pixel hash makes one value cover both picture and palette.
    p.hash = fnv1a(frame.palette, 768, p.hash);
    p.first_pixel = frame.pixels[0];
    p.uniform = std::all_of(frame.pixels, frame.pixels + kFramePixels,
                            [&](std::uint8_t v) { return v == frame.pixels[0]; });
    std::memcpy(p.palette.data(), frame.palette, p.palette.size());
    presented.push_back(p);
  });
  // Every test starts just after a retrace, with nothing presented yet.
  wait_retrace();
  presented.clear();
  RetraceCounter = 0;
}

SceneRig::~SceneRig() {
  // The music and display callbacks capture this rig, so both must be gone before it is.
  music_script_information(nullptr);
  machine.set_display(nullptr);
  set_cube_block_failure(false);
}

void SceneRig::script(std::function<MusicInfo(int call)> source) {
  // The count is passed before it is raised, so the first query is call 0; a second script would
  // carry on counting.
  music_script_information([this, source = std::move(source)] { return source(calls_++); });
}

}  // namespace glimbor::testing
