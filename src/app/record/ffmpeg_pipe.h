// Video recordings (.mp4, .mkv, .webm) made by the ffmpeg program, which is
// fed raw RGB frames through a pipe: one frame per display refresh at the
// refresh rate, 25175000 / 359200 (70.086) frames per second, 640 x 400 with
// a 5:6 sample aspect (4:3 on screen).
//  - .mp4: H.264 at quantiser 0 in 4:4:4 (lossless after the colour
//    conversion), fastest preset.
//  - .mkv: FFV1 in RGB, lossless.
//  - .webm: VP9 lossless in 4:4:4.
// ffmpeg runs in its own process group, so that Ctrl-C at the terminal
// reaches only this program, which then ends the video in order.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "app/record/record_format.h"
#include "app/record/record_sink.h"
#include "picture/frame_fit.h"

namespace spindrel::app {

// True when `program` (a name looked up in PATH, or a path) can be run.
bool ProgramFound(const std::string& program);

// The command line that encodes `format` into `path`.
// With a chosen frame size, frames of 32-bit pixels (bgra) of that size and
// square pixels.
std::vector<std::string> FfmpegArguments(const std::string& program, RecordFormat format, const std::string& path,
                                         const picture::FrameSize& size = {});

// A child process reading what is written to its standard input.
class FfmpegPipe {
 public:
  FfmpegPipe() = default;
  FfmpegPipe(const FfmpegPipe&) = delete;
  FfmpegPipe& operator=(const FfmpegPipe&) = delete;
  ~FfmpegPipe();

  bool Start(const std::vector<std::string>& argv, std::string& error);
  // False when the program has stopped reading (it ended or failed).
  bool Write(const std::uint8_t* data, std::size_t size, std::string& error);
  // Closes its input and waits for it; false unless it ended with status 0.
  bool Close(std::string& error);
  bool running() const { return pid_ > 0; }

 private:
  std::string Ended(int status) const;

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string name_;
};

class FfmpegSink : public RecordSink {
 public:
  FfmpegSink(RecordFormat format, std::string program = "ffmpeg", picture::FrameSize size = {})
      : format_(format), program_(std::move(program)), size_(size) {}

  bool Open(const std::string& path, std::string& error) override;
  bool Write(const picture::IndexedImage& picture, Nanos start, int refreshes, std::string& error) override;
  bool Finish(Nanos end, std::string& error) override;
  std::uint64_t framesWritten() const override { return frames_; }

 private:
  RecordFormat format_;
  std::string program_;
  picture::FrameSize size_;
  picture::FrameFitter fitter_;
  FfmpegPipe pipe_;
  picture::IndexedImage frame_;
  std::vector<std::uint8_t> rgb_;
  std::uint64_t frames_ = 0;
};

}  // namespace spindrel::app
