// The files a headless run writes: frame pictures, frame hashes, the WAV capture and the JSON
// summary. Every one is opened (or checked) before the show starts, and at the end each is
// either finished or removed, however the run ends.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/common/atomic_output.h"
#include "host/common/fade_tail.h"
#include "host/common/frame_rgb.h"
#include "host/common/options.h"
#include "host/common/summary.h"
#include "host/headless/frame_hash.h"
#include "host/headless/wav_writer.h"
#include "host/record/record.h"
#include "pc/pc.h"

namespace glimbor::host {

class RunOutputs {
 public:
  // Opens every output the options name. On failure returns false with one message per
  // output that cannot be written, and leaves no file behind.
  bool open(const Options& options, std::vector<std::string>& errors);
  bool captures_audio() const { return wav_.is_open(); }
  bool records() const { return video_ != nullptr; }

  // Captured sound, delivered at machine time now.
  // The captured sound from --start to --until.
  void audio(std::span<const std::int16_t> stereo);
  // All of the captured sound, delivered at machine time now, for the recording (which cuts
  // it at its frames).
  void record_audio(pc::Nanos now, std::span<const std::int16_t> stereo);
  // The recording: count frames of the text screen outside the show (the DOS prompt), a
  // chapter of that name.
  void record_screen(const pc::Frame& screen, int count, const char* chapter);
  // A scene starts: the recording's next frame of the show begins its chapter.
  void scene(const char* name);
  void frame(const pc::Frame& frame);
  // --still: the frame at its point; the run need not go on when it is the only output.
  void still(const pc::Frame& frame);
  bool only_still() const { return only_still_; }
  // An output has failed a write (a full disk, a reader gone): the run may stop at once.
  bool failed() const;

  // Finishes every output: the capture fades out when it stopped before the music's end; the
  // summary is written. Returns one message per output that failed, naming it with the reason
  // and saying what became of it. Once finished, later calls do nothing.
  std::vector<std::string> finish(const Summary& summary, bool stopped_early);
  // A run that failed: every file is removed unfinished, so each target stays as it was, and
  // the folders the run made for pictures go while they are empty. Later calls do nothing.
  void discard();
  // The outputs finished in place (names as given), after finish.
  const std::vector<std::string>& finished() const { return finished_; }

 private:
  std::string frames_dir_;
  std::vector<std::string> made_folders_;  // by --frames, outermost first
  std::uint32_t every_ = 1;
  StudyView view_ = StudyView::screen;  // what the pictures show
  StudyPicture study_;
  std::string frames_error_;  // the first picture that failed; no pictures after it
  FrameRgb rgb_{};            // for the recorder
  FrameIndexed indexed_;      // for the pictures
  AtomicOutput hashes_;
  FrameHasher hasher_;
  WavWriter wav_;
  std::unique_ptr<FadeTail> tail_;
  std::size_t rise_frames_ = 0;  // the capture's first frames that fade in
  std::size_t risen_frames_ = 0;
  std::vector<std::int16_t> rising_;
  AtomicOutput json_;
  AtomicOutput still_;
  int still_scale_x_ = 1;
  int still_scale_y_ = 1;
  Look still_look_ = Look::sharp;
  bool still_taken_ = false;
  std::string still_error_;
  bool only_still_ = false;
  std::string record_path_;
  std::unique_ptr<VideoRecorder> video_;
  std::string scene_;        // the scene under way, for the recording's chapters
  bool chapter_due_ = true;  // the next show frame recorded starts a chapter
  bool open_ = false;
  std::vector<std::string> finished_;
};

}  // namespace glimbor::host
