// Video recordings (.mp4, .mkv, .webm) made by the ffmpeg program, for a
// build without FFmpeg's libraries: the frames of video_format.h go to it
// through a pipe in a Matroska stream, each stamped with its time
// (video_timeline.h), and it encodes them as the libraries would.
// ffmpeg runs in its own process group, so that Ctrl-C at the terminal
// reaches only this program, which then ends the video in order.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "app/record/record_format.h"
#include "app/record/record_sink.h"
#include "app/record/video_format.h"
#include "app/record/video_timeline.h"

namespace spindrel::app {

// True when `program` (a name looked up in PATH, or a path) can be run.
bool ProgramFound(const std::string& program);

// The command line that makes `path` from the Matroska stream on its input.
std::vector<std::string> FfmpegArguments(const std::string& program, const VideoEncoding& encoding,
                                         const TimeBase& timeBase, const std::string& path);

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
  FfmpegSink(RecordFormat format, std::string program = "ffmpeg", picture::FrameSize size = {}, VideoRate rate = {},
             VideoQuality quality = VideoQuality::kAuto)
      : program_(std::move(program)),
        encoding_(ChooseEncoding(format, size, quality)),
        timeline_(rate),
        maker_(encoding_, size) {}

  bool Open(const std::string& path, std::string& error) override;
  bool Write(const picture::IndexedImage& picture, Nanos start, int refreshes, std::string& error) override;
  bool Finish(Nanos end, std::string& error) override;
  std::uint64_t framesWritten() const override { return timeline_.frames(); }

 private:
  bool WriteHeld(Nanos end, std::string& error);

  std::string program_;
  VideoEncoding encoding_;
  VideoTimeline timeline_;
  FrameMaker maker_;
  FfmpegPipe pipe_;
  std::vector<std::uint8_t> bytes_;
  picture::IndexedImage held_;  // written once the next picture says how long it stayed
  Nanos heldStart_ = 0;
  int heldRefreshes_ = 0;
  bool holding_ = false;
};

}  // namespace spindrel::app
