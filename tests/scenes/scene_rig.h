// A virtual-time machine for driving one scene at a time: the work areas, the glyph table, a
// frame counter ticked at every retrace, and a scripted music source that is also the test's
// look-out at the start of each frame (the scenes read the music once per frame).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "hal/hal.h"
#include "pc/pc.h"
#include "scenes/scenes.h"

namespace glimbor::testing {

using Picture = std::vector<std::uint8_t>;  // the 64000 pixels of a frame

inline constexpr std::size_t kFramePixels = 64000;

Picture picture_of(const FrameBuffer& buf);
std::unique_ptr<FrameBuffer> zero_buffer();
std::unique_ptr<FrameBuffer> copy_buffer(const FrameBuffer& buf);
void copy_frame(FrameBuffer& dst,
                const FrameBuffer& src);  // the first 64000 bytes, as the scenes do

// One feedback pass on the test's own buffers (the shared pointers are lent and put back).
void warp_rotated_on(FrameBuffer& a, FrameBuffer& b);
void warp_mirrored_on(FrameBuffer& a, FrameBuffer& b);

// The 64000 pixels of a picture that differ from another.
std::size_t differing_pixels(const Picture& a, const Picture& b);

struct PresentedFrame {
  std::uint64_t hash = 0;
  bool uniform = false;  // every pixel the same colour
  std::uint8_t first_pixel = 0;
  std::array<std::uint8_t, 768> palette{};
};

class SceneRig {
 public:
  SceneRig();
  ~SceneRig();
  SceneRig(const SceneRig&) = delete;
  SceneRig& operator=(const SceneRig&) = delete;

  // The music the scene hears: called with the number of the call (0 for the first frame).
  void script(std::function<MusicInfo(int call)> source);
  int calls() const { return calls_; }
  void hold_escape() { machine.key_event(pc::kScanEscape); }

  pc::Machine machine{pc::TimeKind::virtual_};
  std::vector<PresentedFrame> presented;  // every retrace since the rig was made

 private:
  int calls_ = 0;
};

// A music information record at this order position and row.
inline MusicInfo music(std::uint16_t position, std::uint16_t row = 0) {
  MusicInfo m;
  m.position = position;
  m.row = row;
  return m;
}

}  // namespace glimbor::testing
