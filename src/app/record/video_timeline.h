// When a video's frames come, from the pictures a recording hands on (each
// with the time it appeared, since the recording began).
//
//  - Variable rate (the default): each picture is one frame, stamped with the
//    time it appeared, to the microsecond; it lasts until the next one. A
//    still display costs the encoder nothing, and the video is exact in time.
//  - A constant rate of one frame per display refresh (--record-fps refresh,
//    25175000 / 359200 frames a second): a picture is repeated for every
//    refresh it stayed up, as the display showed it.
//  - Another constant rate (--record-fps 60): frame j, at j / rate seconds,
//    shows the picture that stood on the display at that moment.
//
// Pure arithmetic: the video sinks ask it for the frames of a picture once
// they know when the picture ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/clock.h"

namespace spindrel::app {

// A video's frame rate from --record-fps: num/den frames a second, or
// variable (num 0), or one frame per display refresh.
struct VideoRate {
  enum class Kind { kVariable, kRefresh, kFixed };
  Kind kind = Kind::kVariable;
  int num = 0;  // kFixed: frames per `den` seconds
  int den = 1;
  bool operator==(const VideoRate&) const = default;
};

// "refresh", a whole number (60) or a fraction (30000/1001), 1 to 1000 frames
// a second; false with a reason otherwise.
bool ParseVideoRate(const std::string& text, VideoRate& rate, std::string& error);

struct TimeBase {
  std::int64_t num = 1;  // seconds per tick: num / den
  std::int64_t den = 1;
};

class VideoTimeline {
 public:
  struct Frame {
    std::int64_t pts = 0;       // in the time base
    std::int64_t duration = 0;  // in the time base, at least 1
  };

  explicit VideoTimeline(VideoRate rate = {});

  // The time base of the frames' stamps: microseconds for a variable rate,
  // one frame otherwise.
  TimeBase timeBase() const;
  // A nominal rate for the encoder and the container: the display's refresh
  // rate for a variable rate.
  TimeBase frameRate() const;

  // The frames of a picture that appeared at `start`, stayed up for
  // `refreshes` display refreshes and was replaced at `end` (the next
  // picture's start, or the recording's end). Pictures come in order. Empty
  // when a constant rate has no frame time in [start, end).
  std::vector<Frame> FramesOf(Nanos start, int refreshes, Nanos end);

  // Each picture one frame at its own time.
  bool variable() const { return rate_.kind == VideoRate::Kind::kVariable; }
  // Frames handed out so far.
  std::uint64_t frames() const { return frames_; }

 private:
  VideoRate rate_;
  std::int64_t next_ = 0;      // the next frame's number (constant rates)
  std::int64_t lastPts_ = -1;  // variable rate: stamps strictly increase
  std::uint64_t frames_ = 0;
};

}  // namespace spindrel::app
