// Animated GIF recordings: 640 x 480 frames with the DAC as each frame's
// palette (the global table is the first frame's; a frame whose palette
// differs carries its own), delays in centiseconds taken from the virtual
// clock, played in a loop.
//
// Timing: a picture that appeared at virtual time t starts at t rounded to
// the centisecond, so the rounding never adds up and the delays sum to the
// recording's length. Browsers show a frame of 0 or 1 centisecond for a tenth
// of a second, so no frame is made shorter than `minDelay` centiseconds (2 by
// default, at most 50 frames per second): a picture that follows its
// predecessor sooner takes that frame over, appearing up to a centisecond
// early. A frame changes only the rectangle where it differs from the one
// before, and unchanged points inside it are transparent when the palette
// has an index to spare for that.
#pragma once

#include <cstdio>
#include <optional>
#include <vector>

#include "app/record/record_sink.h"
#include "picture/frame_fit.h"

namespace spindrel::app {

inline constexpr int kGifMinDelay = 2;

class GifWriter : public RecordSink {
 public:
  // With a chosen size, frames of that size (record_frame.h).
  explicit GifWriter(int minDelay = kGifMinDelay, picture::FrameSize size = {}) : minDelay_(minDelay), size_(size) {}
  ~GifWriter() override;

  bool Open(const std::string& path, std::string& error) override;
  bool Write(const picture::IndexedImage& picture, Nanos start, int refreshes, std::string& error) override;
  bool Finish(Nanos end, std::string& error) override;
  std::uint64_t framesWritten() const override { return frames_; }

 private:
  bool Emit(int delay, std::string& error);
  void EncodeFrame(int delay);
  bool Flush(std::string& error);

  int minDelay_;
  picture::FrameSize size_;
  std::FILE* file_ = nullptr;
  std::string path_;
  std::optional<picture::IndexedImage> pending_;  // the picture of the frame not yet written
  long long pendingStart_ = 0;                    // its start, centiseconds
  picture::IndexedImage frame_;                   // pending_ scaled
  picture::IndexedImage canvas_;                  // what the frames so far show
  std::vector<std::uint8_t> global_;              // the global colour table (padded)
  std::vector<std::uint8_t> bytes_;               // encoded, not yet written
  std::vector<std::uint8_t> rect_;                // the pixels of one frame's rectangle
  std::uint64_t frames_ = 0;
};

}  // namespace spindrel::app
