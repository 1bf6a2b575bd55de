// Recordings as a folder of numbered pictures, frame000000.png onwards, one
// per display refresh: 640 x 400 indexed PNGs with the DAC as palette and the
// 5:6 pixel aspect in pHYs, as snapshots are written. A refresh that shows
// the same picture as the one before gets a copy of its file.
#pragma once

#include <vector>

#include "app/record/record_sink.h"
#include "picture/frame_fit.h"

namespace spindrel::app {

class PngSequence : public RecordSink {
 public:
  // With a chosen size, 24-bit pictures of that size (record_frame.h).
  explicit PngSequence(picture::FrameSize size = {}) : size_(size) {}

  bool Open(const std::string& path, std::string& error) override;
  bool Write(const picture::IndexedImage& picture, Nanos start, int refreshes, std::string& error) override;
  bool Finish(Nanos end, std::string& error) override;
  std::uint64_t framesWritten() const override { return frames_; }

  // The name of picture `index` in the folder.
  static std::string FileName(std::uint64_t index);

 private:
  picture::FrameSize size_;
  picture::FrameFitter fitter_;
  std::string folder_;
  picture::IndexedImage frame_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t frames_ = 0;
};

}  // namespace spindrel::app
