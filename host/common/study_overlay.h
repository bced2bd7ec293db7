// What a host draws over the show's picture once it has left the emulated monitor: the
// on-screen display (scene, stage, time, a seek bar with the scenes marked) and the study
// overlay (frame, time, music, the scene's counters, pacing, the palette). Drawn at the frame's
// 320 x 200 in the text screen's built-in font; never into video memory or captures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "host/common/frame_rgb.h"
#include "host/common/show_timeline.h"
#include "host/common/study_view.h"
#include "kit/kit.h"
#include "scenes/scenes.h"

namespace glimbor::host {

// A layer over the picture: its colours and how much of each pixel it covers (0: none, 255:
// all of it).
struct OverlayLayer {
  FrameRgb rgb{};
  std::array<std::uint8_t, kFramePixels> cover{};
  bool empty = true;
  void clear();
};

// Layers to draw into, each handed out again once nobody holds it any more (the frames that
// carry it to the display have let it go).
class OverlayLayers {
 public:
  std::shared_ptr<OverlayLayer> take();  // cleared

 private:
  std::vector<std::shared_ptr<OverlayLayer>> layers_;
};

// Frame row y of the picture (320 pixels of red, green, blue) with the layer over it.
void composite_row(const OverlayLayer& layer, int y, std::uint8_t* rgb);

// What the display and the overlay tell, as it stands at the frame shown.
struct StudyInfo {
  std::uint64_t frame = 0;
  pc::Nanos time = 0;  // the frame's show time
  const ShowTimeline* timeline = nullptr;
  std::optional<std::size_t> step;  // the current scene call of the sequence
  SceneCounters counters;
  std::uint32_t retraces = 0;  // the retrace counter the scenes time themselves by
  MusicInfo music;
  bool paused = false;
  int volume = 100;
  bool muted = false;
  const char* pacing = "";
  StudyView view = StudyView::screen;
  const std::uint8_t* palette = nullptr;  // the DAC's 256 colours, 6-bit; null: none
};

// What the show itself tells at this frame of the scene call step (the host adds its own: pause,
// volume, pacing, view). It reads the scenes' record and the music's without refreshing them.
StudyInfo show_study_info(const pc::Frame& frame, std::optional<std::size_t> step,
                          const ShowTimeline& timeline);

// The scene's name for people: "haired font" for haired_font; "" before the first scene.
const char* scene_title(std::optional<std::size_t> step);

// Each draws its part into the layer, leaving the rest as it is.
void draw_display(const StudyInfo& info, OverlayLayer& layer);  // along the bottom
void draw_study(const StudyInfo& info, OverlayLayer& layer);    // at the top
// In a view of an area the current scene does not use: a line that says so.
void draw_view_note(const StudyInfo& info, OverlayLayer& layer);

}  // namespace glimbor::host
