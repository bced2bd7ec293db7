/*
 * Draws the on-screen display, the study overlay and the view note into an OverlayLayer, and
 * blends such a layer over a picture row by row. show_study_info gathers the values from the frame
 * and the runtime, OverlayLayers::take supplies a cleared layer, and the draw functions build
 * everything from box and text, which end in put. A layer holds a colour and a cover per pixel;
 * composite_row later mixes them into the finished RGB. Within a layer, later drawing replaces
 * earlier drawing, so backings must come before what stands on them.
 */
#include "host/common/study_overlay.h"

#include "hal/hal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace glimbor::host {

namespace {
struct Colour {
  std::uint8_t r, g, b;
};
constexpr Colour kInk{240, 240, 240};
constexpr Colour kDim{150, 150, 150};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kBarTrack{70, 70, 70};
constexpr Colour kBarDone{200, 200, 200};
constexpr Colour kMark{255, 200, 40};
constexpr std::uint8_t kFull = 255;
// Out of 255, this leaves a third of the picture's light showing through.
constexpr std::uint8_t kShade = 170;  // the dark backing behind the text

// One empty column separates neighbouring characters.
constexpr int kAdvance = kGlyphWidth + 1;
constexpr int kLineHeight = kGlyphHeight + 2;
constexpr int kMargin = 4;

// The display along the bottom: a line of text over the seek bar.
constexpr int kDisplayTop = 178;
constexpr int kDisplayText = kDisplayTop + 3;
constexpr int kBarTop = 190;
constexpr int kBarHeight = 4;
constexpr int kBarLeft = 8;
constexpr int kBarRight = kFrameWidth - 8;
constexpr int kMarkOut = 2;  // scene marks and the position reach this far above and below

// The palette strip of the study overlay: one column per colour.
constexpr int kStripLeft = (kFrameWidth - 256) / 2;
constexpr int kStripHeight = 6;

constexpr double kNanosPerSecond = 1e9;

// Clips to the frame, so callers may draw partly outside it. Colour and cover are overwritten, not
// mixed with what the layer held, and clearing the empty flag makes composite_row and clear take
// notice of the layer.
void put(OverlayLayer& layer, int x, int y, Colour c, std::uint8_t cover) {
  if (x < 0 || y < 0 || x >= kFrameWidth || y >= kFrameHeight) return;
  const std::size_t at = static_cast<std::size_t>(y) * kFrameWidth + static_cast<std::size_t>(x);
  layer.rgb[at * 3] = c.r;
  layer.rgb[at * 3 + 1] = c.g;
  layer.rgb[at * 3 + 2] = c.b;
  layer.cover[at] = cover;
  layer.empty = false;
}

void box(OverlayLayer& layer, int x, int y, int w, int h, Colour c, std::uint8_t cover) {
  for (int row = y; row < y + h; ++row) {
    for (int col = x; col < x + w; ++col) put(layer, col, row, c, cover);
  }
}

// The last character needs no gap after it, hence the 1 taken off. An empty string gives -1,
// harmless for centring since nothing is then drawn.
int text_width(const std::string& s) {
  return static_cast<int>(s.size()) * kAdvance - 1;
}

void text(OverlayLayer& layer, int x, int y, const std::string& s, Colour c) {
  for (const char ch : s) {
    const auto rows = text_glyph(static_cast<std::uint8_t>(ch));
    for (int gy = 0; gy < kGlyphHeight; ++gy) {
      for (int gx = 0; gx < kGlyphWidth; ++gx) {
        // The highest of a glyph row's three bits is its leftmost pixel: 4 for gx 0, 2 for gx 1, 1
        // for gx 2.
        if ((rows[static_cast<std::size_t>(gy)] & (4 >> gx)) != 0)
          put(layer, x + gx, y + gy, c, kFull);
      }
    }
    x += kAdvance;
  }
}

// Negative times show as zero. The field width covers two digits of seconds, the point and the
// decimals, padded with zeros: 65.5 s with one decimal gives \"1:05.5\".
std::string clock_text(pc::Nanos t, int decimals) {
  const double seconds = static_cast<double>(std::max<pc::Nanos>(t, 0)) / kNanosPerSecond;
  const auto minutes = static_cast<int>(seconds / 60);
  char out[32];
  std::snprintf(out, sizeof out, "%d:%0*.*f", minutes, decimals + 3, decimals,
                seconds - minutes * 60);
  return out;
}

std::string stage_text(const StudyInfo& info) {
  std::string s = scene_title(info.step);
  if (info.step && info.counters.staged) s += "  STAGE " + std::to_string(info.counters.stage);
  return s;
}

std::string volume_text(const StudyInfo& info) {
  return info.muted ? "MUTED" : "VOLUME " + std::to_string(info.volume) + "%";
}

// Maps a frame to a column of the seek bar. A length of 0 counts as 1 to avoid dividing by zero,
// and frames past the end stay at the right edge. Frame 6864 of 13728 lands in the middle.
// info.timeline must be set.
int bar_x(const StudyInfo& info, std::uint64_t frame) {
  const std::uint64_t frames = std::max<std::uint64_t>(info.timeline->frames, 1);
  const std::uint64_t at = std::min(frame, frames);
  return kBarLeft +
         static_cast<int>(static_cast<std::uint64_t>(kBarRight - kBarLeft) * at / frames);
}
}  // namespace

std::shared_ptr<OverlayLayer> OverlayLayers::take() {
  for (const auto& l : layers_) {
    // Only the list still owns this layer, so no frame waiting to be shown can have its overlay
    // redrawn. When all are in use the list grows by one.
    if (l.use_count() == 1) {
      l->clear();
      return l;
    }
  }
  return layers_.emplace_back(std::make_shared<OverlayLayer>());
}

// The result borrows its timeline and palette by pointer, so both must outlive its use. View,
// pause, volume, mute and pacing are not filled in here.
StudyInfo show_study_info(const pc::Frame& frame, std::optional<std::size_t> step,
                          const ShowTimeline& timeline) {
  StudyInfo info;
  info.frame = frame.number;
  info.time = frame.time;
  info.timeline = &timeline;
  info.step = step;
  if (step) info.counters = scene_counters();
  info.retraces = RetraceCounter.load();
  info.music = music_last_information();
  info.palette = frame.palette;
  return info;
}

// Resetting the cover is enough: composite_row skips pixels whose cover is 0, so old colours left
// in rgb are not seen.
void OverlayLayer::clear() {
  if (empty) return;
  cover.fill(0);
  empty = true;
}

// rgb points to the start of row y in the picture, three bytes a pixel, and is changed in place.
void composite_row(const OverlayLayer& layer, int y, std::uint8_t* rgb) {
  if (layer.empty) return;
  const std::size_t first = static_cast<std::size_t>(y) * kFrameWidth;
  for (std::size_t x = 0; x < kFrameWidth; ++x) {
    const unsigned a = layer.cover[first + x];
    if (a == 0) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      const unsigned over = layer.rgb[(first + x) * 3 + c];
      // Weighted mean by cover: black at cover 170 over a value of 200 gives 200 * 85 / 255 = 66.
      // Full cover replaces the picture exactly.
      rgb[x * 3 + c] = static_cast<std::uint8_t>((over * a + rgb[x * 3 + c] * (kFull - a)) / kFull);
    }
  }
}

// Each title is made on first use and kept in a static array, so the returned pointer stays valid
// after the call. No step, or one beyond the sequence, gives an empty text.
const char* scene_title(std::optional<std::size_t> step) {
  if (!step || *step >= kSceneSteps) return "";
  static std::array<std::string, kSceneSteps> titles;
  std::string& t = titles[*step];
  if (t.empty()) {
    t = scene_sequence()[*step].name;
    std::replace(t.begin(), t.end(), '_', ' ');
  }
  return t.c_str();
}

void draw_display(const StudyInfo& info, OverlayLayer& layer) {
  box(layer, 0, kDisplayTop, kFrameWidth, kFrameHeight - kDisplayTop, kBlack, kShade);
  text(layer, kMargin, kDisplayText, stage_text(info), kInk);
  std::string middle = info.paused ? "PAUSED" : "";
  const auto add = [&middle](const std::string& word) {
    // The separator goes in only between words, so a paused, muted show reads \"PAUSED   MUTED\"
    // and a single word stays centred.
    middle += (middle.empty() ? "" : "   ") + word;
  };
  if (info.view != StudyView::screen) add(study_view_label(info.view));
  if (info.muted || info.volume < 100) add(volume_text(info));
  text(layer, (kFrameWidth - text_width(middle)) / 2, kDisplayText, middle, kInk);
  const std::string times =
      clock_text(info.time, 1) + " / " + clock_text(frame_time(info.timeline->frames), 1);
  text(layer, kFrameWidth - kMargin - text_width(times), kDisplayText, times, kInk);

  const int now = bar_x(info, info.frame);
  box(layer, kBarLeft, kBarTop, kBarRight - kBarLeft, kBarHeight, kBarTrack, kFull);
  box(layer, kBarLeft, kBarTop, now - kBarLeft, kBarHeight, kBarDone, kFull);
  // Starts at 1, since the first scene begins at the bar's left end and needs no mark.
  for (std::size_t s = 1; s < kSceneSteps; ++s) {
    box(layer, bar_x(info, info.timeline->first_frames[s]), kBarTop - kMarkOut, 1,
        kBarHeight + 2 * kMarkOut, kMark, kFull);
  }
  // Drawn last to stay visible over the scene marks, three columns wide with the current frame's
  // column in the middle.
  box(layer, now - 1, kBarTop - kMarkOut, 3, kBarHeight + 2 * kMarkOut, kInk, kFull);
}

void draw_study(const StudyInfo& info, OverlayLayer& layer) {
  char line[128];
  std::array<std::string, 4> lines;
  std::snprintf(line, sizeof line, "FRAME %llu   %s   PACING %s",
                static_cast<unsigned long long>(info.frame), clock_text(info.time, 3).c_str(),
                info.pacing);
  lines[0] = line;
  std::snprintf(
      line, sizeof line, "MUSIC POSITION %u  ROW %u  TICK %u  PATTERN %u  SPEED %u  TEMPO %u",
      unsigned{info.music.position}, unsigned{info.music.row}, unsigned{info.music.tick},
      unsigned{info.music.pattern}, unsigned{info.music.speed}, unsigned{info.music.tempo});
  lines[1] = line;
  lines[2] = info.step ? stage_text(info) : "BEFORE THE FIRST SCENE";
  if (info.step && info.counters.counter != nullptr) {
    lines[2] +=
        "  " + std::string(info.counters.counter) + " " + std::to_string(info.counters.value);
  }
  lines[2] += "  RETRACES " + std::to_string(info.retraces);
  // Views are numbered from 0 in the enum and shown from 1.
  lines[3] = "VIEW " + std::to_string(static_cast<int>(info.view) + 1) + " " +
             study_view_label(info.view) + "   " + volume_text(info);
  const int strip_top = kMargin + static_cast<int>(lines.size()) * kLineHeight;
  box(layer, 0, 0, kFrameWidth, strip_top + kStripHeight + kMargin, kBlack, kShade);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text(layer, kMargin, kMargin + static_cast<int>(i) * kLineHeight, lines[i],
         i == 0 ? kInk : kDim);
  }
  // A frame without a palette still gets the text lines and the backing, only no strip.
  if (info.palette == nullptr) return;
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t* p = info.palette + c * 3;
    box(layer, kStripLeft + c, strip_top, 1, kStripHeight,
        {widen_component(p[0]), widen_component(p[1]), widen_component(p[2])}, kFull);
  }
}

void draw_view_note(const StudyInfo& info, OverlayLayer& layer) {
  // The view is checked against the sequence's own scene name, underscores included; the note
  // shows the title with spaces. Before the first scene the name is null.
  const char* scene = info.step ? scene_sequence()[*info.step].name : nullptr;
  if (scene_uses(info.view, scene)) return;
  const std::string note = std::string(study_view_label(info.view)) +
                           (info.step ? std::string(": NOT USED BY THE ") + scene_title(info.step)
                                      : std::string(": NO SCENE HAS STARTED"));
  // The box is a margin wider than the text on either side, so the text starts kMargin inside its
  // left edge.
  const int w = text_width(note) + 2 * kMargin;
  const int y = (kFrameHeight - kLineHeight) / 2;
  box(layer, (kFrameWidth - w) / 2, y - kMargin, w, kLineHeight + 2 * kMargin, kBlack, kShade);
  text(layer, (kFrameWidth - w) / 2 + kMargin, y, note, kInk);
}

}  // namespace glimbor::host
