// Video recordings (.mp4, .mkv, .webm) encoded in this process by FFmpeg's
// libraries (libavcodec, libavformat, loaded by the first video: see
// libav_library.h), into a file that gets its name only when it is complete
// (pending_file.h): each picture goes to the encoder once,
// stamped with the time it appeared (see video_timeline.h), straight from
// memory. The encodings are those of video_format.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/record/libav_library.h"
#include "app/record/pending_file.h"
#include "app/record/record_format.h"
#include "app/record/record_sink.h"
#include "app/record/video_format.h"
#include "app/record/video_timeline.h"

namespace spindrel::app {

struct VideoOptions {
  picture::FrameSize size;  // --record-size; unset: 640 x 400
  VideoRate rate;           // --record-fps; variable by default
  VideoQuality quality = VideoQuality::kAuto;
};

class LibavSink : public RecordSink {
 public:
  LibavSink(RecordFormat format, VideoOptions options);
  ~LibavSink() override;
  LibavSink(const LibavSink&) = delete;
  LibavSink& operator=(const LibavSink&) = delete;

  bool Open(const std::string& path, std::string& error) override;
  bool Write(const picture::IndexedImage& picture, Nanos start, int refreshes, std::string& error) override;
  bool Finish(Nanos end, std::string& error) override;
  std::uint64_t framesWritten() const override { return timeline_.frames(); }
  bool namedWhenComplete() const override { return true; }

 private:
  // Encodes the picture held back, which stood until `end`.
  bool EncodeHeld(Nanos end, std::string& error);
  // Hands the encoder `frame` (nullptr: the end) and writes what it gives.
  bool Send(const AVFrame* frame, std::string& error);
  void Close();

  const Libav* av_ = nullptr;  // loaded by Open
  PendingFile file_;
  VideoEncoding encoding_;
  VideoTimeline timeline_;
  FrameMaker maker_;
  AVFormatContext* muxer_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  bool headerWritten_ = false;
  // The frame's bytes, shared with the encoder while it holds the frame (a
  // new copy is made before changing them then).
  std::shared_ptr<std::vector<std::uint8_t>> bytes_;
  std::map<std::int64_t, std::int64_t> durations_;  // by stamp, for the packets
  // A picture is encoded once the next one (or the end) says how long it
  // stayed.
  picture::IndexedImage held_;
  Nanos heldStart_ = 0;
  int heldRefreshes_ = 0;
  bool holding_ = false;
};

}  // namespace spindrel::app
