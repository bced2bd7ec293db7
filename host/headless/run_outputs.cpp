// Opening the files of a headless run before the show, and finishing or removing each at its end.
#include "host/headless/run_outputs.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/common/audio_rate.h"
#include "host/common/frame_rgb.h"
#include "host/common/png_writer.h"
#include "host/headless/frame_hash.h"

namespace glimbor::host {

namespace {
// The number is padded with zeros to six digits so that names sort in frame order: frame 42
// becomes frame_000042.png. A number above 999999 simply gets longer.
std::string frame_file_name(std::uint64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(number));
  return name;
}

// Creates the folder for the pictures and checks that files can be made in it. The folders it
// made are added to made, outermost first.
bool check_folder(const std::string& dir, std::vector<std::string>& made, std::string& error) {
  std::error_code ec;
  // Walks up from dir until something exists, putting each missing folder in front of the ones
  // found before it. With only out present, out/a/b gives out/a, then out/a/b. symlink_status does
  // not follow links, so a dangling link counts as present and is not taken for a folder this run
  // made.
  std::vector<std::string> missing;
  for (std::filesystem::path p = std::filesystem::path(dir).lexically_normal();
       !p.empty() && !std::filesystem::exists(std::filesystem::symlink_status(p, ec));
       p = p.parent_path()) {
    missing.insert(missing.begin(), p.string());
    if (p == p.parent_path() || p.filename() == "..") break;
  }
  std::filesystem::create_directories(dir, ec);
  // This comes before the check of ec on purpose: if creation stopped halfway, the folders that
  // did get made are still recorded, and discard can remove them.
  for (const std::string& folder : missing) {
    if (std::filesystem::is_directory(folder)) made.push_back(folder);
  }
  if (ec) {
    error = "cannot create " + dir + ": " + ec.message();
    return false;
  }
  if (!std::filesystem::is_directory(dir, ec)) {
    error = "cannot write into " + dir + ": not a folder";
    return false;
  }
  // Making a file in a folder needs both write and search permission on it, so both are asked for
  // here, before the show, not at the first picture.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write into " + dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Removes the folders a run made, innermost first, as long as they are empty.
void remove_made_folders(std::vector<std::string>& made) {
  // rmdir refuses a folder that still holds something. Once one stays, the folders around it
  // cannot be empty either, so the loop stops there.
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    if (::rmdir(it->c_str()) != 0) break;
  }
  made.clear();
}
}  // namespace

// Tries the outputs one after another without stopping at the first failure, so one run reports
// several bad options together. The recorder and the WAV tail are set up here too, and any message
// at all undoes the whole set through discard.
bool RunOutputs::open(const Options& options, std::vector<std::string>& errors) {
  std::string error;
  frames_dir_ = options.frames_dir;
  every_ = options.every;
  view_ = options.view;
  if (!frames_dir_.empty() && !check_folder(frames_dir_, made_folders_, error)) {
    errors.push_back("--frames: " + error);
  }
  if (!options.hashes_file.empty() && !hashes_.open(options.hashes_file, error)) {
    errors.push_back("--hashes: " + error);
  }
  // A capture from --start begins in the middle of the music: it rises from silence.
  if (options.start) rise_frames_ = static_cast<std::size_t>(kAudioRate * kFadeMilliseconds / 1000);
  if (!options.wav_file.empty()) {
    if (wav_.open(options.wav_file, kAudioRate, error)) {
      // Captured sound reaches the WAV file through the tail, not directly. The callback holds
      // this, so the object must stay at its address once it is open.
      tail_ = std::make_unique<FadeTail>(
          kAudioRate, [this](std::span<const std::int16_t> stereo) { wav_.write(stereo); });
    } else {
      errors.push_back("--wav: " + error);
    }
  }
  if (!options.json_file.empty() && !json_.open(options.json_file, error)) {
    errors.push_back("--json: " + error);
  }
  if (!options.still_file.empty()) {
    // write_still makes the picture by file name, so it cannot go to a stream such as standard
    // output.
    if (options.still_file == kStandardOutput) {
      errors.push_back("--still: a picture needs a file name, not -");
    } else if (!still_.open(options.still_file, error)) {
      errors.push_back("--still: " + error);
    }
    still_scale_x_ = static_cast<int>(options.record_scale_x);
    still_scale_y_ = static_cast<int>(options.record_scale_y);
    still_look_ = options.record_look;
    // True only when no other output is asked for and the run has no --start; the caller then ends
    // the show as soon as the picture is taken. Adding --wav, for example, makes it false and the
    // show runs on.
    only_still_ = options.frames_dir.empty() && options.hashes_file.empty() &&
                  options.wav_file.empty() && options.json_file.empty() &&
                  options.record_file.empty() && !options.start;
  }
  if (!options.record_file.empty()) {
    RecordSettings settings;
    settings.path = options.record_file;
    record_path_ = options.record_file;
    settings.scale_x = static_cast<int>(options.record_scale_x);
    settings.scale_y = static_cast<int>(options.record_scale_y);
    settings.look = options.record_look;
    settings.quality = options.record_quality;
    settings.fade_in = options.start.has_value();
    settings.capture_rate = kAudioRate;
    video_ = VideoRecorder::open(settings, error);
    if (!video_) errors.push_back("--record: " + error);
  }
  if (!errors.empty()) {
    // discard returns at once unless open_ is set, so it is set even on this failing path;
    // otherwise the outputs that did open would not be cleaned up.
    open_ = true;
    discard();
    return false;
  }
  open_ = true;
  return true;
}

void RunOutputs::discard() {
  if (!open_) return;
  open_ = false;
  video_.reset();
  still_.discard();
  hashes_.discard();
  wav_.discard();
  json_.discard();
  // The folders go last because they can be removed only when empty, and another output may have
  // had its file inside one of them.
  remove_made_folders(made_folders_);
}

void RunOutputs::audio(std::span<const std::int16_t> stereo) {
  if (!tail_) return;
  // The rise can span several deliveries, and risen_frames_ remembers how far it got. With a rise
  // of 100 sample pairs, 80 of them done and 50 arriving, take is 20: the first 40 values are
  // copied and faded, and the other 30 pairs go on unchanged. The copy is needed because the
  // incoming samples are read-only.
  if (risen_frames_ < rise_frames_) {
    const std::size_t take = std::min(stereo.size() / 2, rise_frames_ - risen_frames_);
    rising_.assign(stereo.begin(), stereo.begin() + static_cast<std::ptrdiff_t>(2 * take));
    fade_in(rising_, risen_frames_, rise_frames_);
    risen_frames_ += take;
    tail_->push(rising_);
    stereo = stereo.subspan(2 * take);
  }
  tail_->push(stereo);
}

void RunOutputs::record_audio(pc::Nanos now, std::span<const std::int16_t> stereo) {
  if (video_) video_->add_audio(now, stereo);
}

void RunOutputs::record_screen(const pc::Frame& screen, int count, const char* chapter) {
  if (!video_) return;
  video_->start_chapter(chapter);
  // The chapter started here covers only the text screen, so the next show frame has to open one
  // for its own scene.
  chapter_due_ = true;
  pc::Frame frame = screen;
  for (int i = 0; i < count; ++i) {
    frame.number = static_cast<std::uint64_t>(i);  // the cursor blinks on
    frame_to_rgb(frame, rgb_);
    video_->add_still(rgb_);
  }
}

void RunOutputs::still(const pc::Frame& frame) {
  if (!still_.is_open() || still_taken_) return;
  // Set before the picture is written, so a failed write is not tried again. The error is kept for
  // finish, which then discards the file instead of committing it.
  still_taken_ = true;
  frame_to_rgb(frame, rgb_);
  std::string error;
  // The picture is written by name; the stream stays unused until commit.
  if (!write_still(rgb_, still_scale_x_, still_scale_y_, still_look_, still_.temporary_path(),
                   error)) {
    still_error_ = error;
  }
}

void RunOutputs::scene(const char* name) {
  // Only notes the name; the chapter starts with the next recorded frame. If two scenes start
  // before a frame arrives, the later name is used and the earlier one gets no chapter.
  scene_ = name;
  chapter_due_ = true;
}

void RunOutputs::frame(const pc::Frame& frame) {
  if (hashes_.is_open()) hashes_.write(hash_line(frame.number, hasher_(frame)));
  if (video_) {
    if (chapter_due_) video_->start_chapter(scene_);
    chapter_due_ = false;
    frame_to_rgb(frame, rgb_);
    video_->add_frame(frame.number, rgb_);
  }
  // Numbers count from the start of the show, not of the capture: with every_ at 30 and a capture
  // from frame 100, the first picture is frame 120. A failed picture stops only the pictures, as
  // hashes and recording are handled above.
  if (frames_dir_.empty() || !frames_error_.empty() || frame.number % every_ != 0) return;
  frame_to_indexed(study_frame(view_, frame, study_), indexed_);
  std::string error;
  const std::string name = frame_file_name(frame.number);
  if (!write_png_indexed((std::filesystem::path(frames_dir_) / name).string(), indexed_.pixels,
                         indexed_.palette, kFrameWidth, kFrameHeight, error)) {
    frames_error_ = "--frames: " + error + "; no pictures from " + name + " on";
  }
}

bool RunOutputs::failed() const {
  // Asked after each captured frame, so that the show can end early. Picture errors are not
  // counted here; they are reported by finish.
  return hashes_.failed() || (video_ && !video_->error().empty());
}

std::vector<std::string> RunOutputs::finish(const Summary& summary, bool stopped_early) {
  std::vector<std::string> failures;
  if (!open_) return failures;
  // Cleared first, so that a second finish or a later discard does nothing to outputs already
  // settled.
  open_ = false;
  if (!frames_error_.empty()) {
    failures.push_back(frames_error_);
  } else if (!frames_dir_.empty()) {
    finished_.push_back(frames_dir_);
  }
  // Each output: in place, or removed (standard output: left incomplete) with the reason.
  const auto settle = [&](const char* option, const std::string& path, bool ok,
                          const std::string& error) {
    // The error is taken by reference, so the text that commit or close stores while the arguments
    // are evaluated is what gets reported here.
    if (ok) {
      finished_.push_back(path);
    } else if (path == kStandardOutput) {
      failures.push_back(std::string(option) + ": " + error + "; the output is incomplete");
    } else {
      failures.push_back(std::string(option) + ": " + error + "; the partial file is removed");
    }
  };
  std::string error;
  if (hashes_.is_open()) {
    const std::string path = hashes_.path();
    settle("--hashes", path, hashes_.commit(error), error);
  }
  if (wav_.is_open()) {
    // The tail writes through wav_, so it must let go of its last samples before the file is
    // closed.
    tail_->finish(stopped_early);
    const std::string path = wav_.path();
    settle("--wav", path, wav_.close(error), error);
  }
  if (video_) {
    settle("--record", record_path_, video_->finish(stopped_early, error), error);
    video_.reset();
  }
  if (still_.is_open()) {
    const std::string path = still_.path();
    // A run that ended before the still's point has an open but unused file. Committing it would
    // replace the target with something that is no picture, so it is discarded and reported as a
    // failure.
    if (!still_taken_) {
      still_.discard();
      failures.push_back("--still: the show ended before its point; no picture is written");
    } else if (!still_error_.empty()) {
      still_.discard();
      failures.push_back("--still: " + still_error_ + "; the partial file is removed");
    } else {
      settle("--still", path, still_.commit(error), error);
    }
  }
  if (json_.is_open()) {
    const std::string path = json_.path();
    json_.write(summary_json(summary));
    settle("--json", path, json_.commit(error), error);
  }
  return failures;
}

}  // namespace glimbor::host
