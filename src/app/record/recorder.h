// Recording what the display shows, refresh by refresh, in virtual time: a
// GIF, a video (encoded by FFmpeg's libraries), or a folder of numbered PNG
// pictures (see record_format.h). The recording plays at the demo's true
// speed however fast or slow the host ran it. Only a refresh that changed
// what the display shows is a new picture.
//
// Whoever presents the display (the director for --record, a window for its
// record key) starts a recording, hands it every display refresh and stops
// it; a recording that is stopped is a complete file, so a run that ends
// early (a quit key, a closed window, a signal) still leaves a valid one.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "app/record/gif_writer.h"
#include "app/record/record_format.h"
#include "app/record/record_sink.h"
#include "app/record/video_format.h"
#include "app/record/video_timeline.h"
#include "core/machine.h"
#include "picture/frame_fit.h"

namespace spindrel::app {

struct RecorderSettings {
  std::FILE* log = stderr;  // where messages go
  bool announce = false;    // a line when a recording starts and one when it ends
  bool progress = false;    // a progress line, for a terminal
  // What the record key (Toggle) records; empty: .mp4, or .gif where
  // FFmpeg's libraries are missing.
  std::string keyExtension;
  int gifMinDelay = kGifMinDelay;
  picture::FrameSize frame;                         // --record-size; unset: each format's own size
  VideoRate videoRate;                              // --record-fps; variable unless asked
  VideoQuality videoQuality = VideoQuality::kAuto;  // --record-quality
};

class Recorder {
 public:
  explicit Recorder(RecorderSettings settings = {});
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  // Completes a recording still running (Finish).
  ~Recorder();

  // Begins a recording into `path` at virtual time `now`; the display as it
  // stands is its first picture. False, with a message on the log, when the
  // file cannot be made.
  bool Start(const std::string& path, const Machine& machine, Nanos now);
  bool Start(const std::string& path, const picture::IndexedImage& display, Nanos now);
  // A display refresh at virtual time `now` (nothing when not recording).
  void AddFrame(const Machine& machine, Nanos now);
  void AddPicture(const picture::IndexedImage& display, Nanos now, std::string_view scene = {});
  // Ends the recording at virtual time `end` and completes the file. False
  // when the recording failed (then a message was given).
  bool Stop(Nanos end);
  // Ends the recording one refresh after its last picture, for a host that
  // has no time at hand (a window closing).
  bool Finish() { return Stop(lastAt_ + kRefreshPeriod); }
  // The record key: stops the running recording, or starts one into a new
  // numbered file in the current folder (NewRecordingPath). Each says so on
  // the log, naming the file.
  void Toggle(const Machine& machine, Nanos now);

  // Takes the progress line away before another message is written.
  void ClearProgress();

  bool active() const { return sink_ != nullptr; }
  bool failed() const { return failed_; }
  const std::string& path() const { return path_; }
  // Display refreshes recorded so far (the first picture counts as one).
  std::uint64_t refreshes() const { return refreshes_; }
  // Frames written to the files of every recording this recorder ended
  // (GIF frames, pictures, video frames).
  std::uint64_t framesWritten() const { return framesWritten_; }

 private:
  void Fail(const std::string& why);
  void ShowProgress(std::string_view scene, Nanos now);

  RecorderSettings settings_;
  bool announce_ = false;
  std::unique_ptr<RecordSink> sink_;
  std::string path_;
  bool failed_ = false;
  Nanos origin_ = 0;
  Nanos lastAt_ = 0;
  picture::IndexedImage pending_;  // shown since pendingStart_, not yet handed on
  picture::IndexedImage scratch_;
  Nanos pendingStart_ = 0;
  int pendingRefreshes_ = 0;
  bool wroteAny_ = false;
  std::uint64_t refreshes_ = 0;
  std::uint64_t framesWritten_ = 0;
  bool progressShown_ = false;
  bool lookNoted_ = false;  // said why the CRT look does not apply, or saw that it does
  std::chrono::steady_clock::time_point lastProgress_{};
};

// A free name in the current folder for the record key: spindrel-001.mp4,
// spindrel-002.mp4, ... (with `extension` empty: .gif where videos cannot
// be made).
std::string NewRecordingPath(const std::string& extension = "");

// Checks before a run that `path` can be recorded to: a known format, a
// folder that exists and may be written. False with a reason.
bool CheckRecordTarget(const std::string& path, std::string& error);

}  // namespace spindrel::app
