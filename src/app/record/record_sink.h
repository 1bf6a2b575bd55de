// One output format of a recording. The recorder hands a sink each picture
// the display showed, in order, with the time it appeared and the number of
// display refreshes it stayed up; consecutive refreshes that showed the same
// picture arrive as one.
#pragma once

#include <string>

#include "app/record/png_writer.h"
#include "core/clock.h"

namespace spindrel::app {

class RecordSink {
 public:
  virtual ~RecordSink() = default;

  // Creates the file or folder; false with a reason on failure.
  virtual bool Open(const std::string& path, std::string& error) = 0;
  // `picture` (the display as captured: 320 x 200 or 720 x 400) appeared at
  // `start` (virtual nanoseconds since the recording began) and stayed up for
  // `refreshes` display refreshes (at least one).
  virtual bool Write(const picture::IndexedImage& picture, Nanos start, int refreshes, std::string& error) = 0;
  // The recording ends at `end`; the file is completed.
  virtual bool Finish(Nanos end, std::string& error) = 0;
  // Frames written to the file so far (GIF frames, pictures, video frames).
  virtual std::uint64_t framesWritten() const = 0;
  // True when the file gets its name only once it is complete, so that a
  // recording that fails leaves nothing under its name.
  virtual bool namedWhenComplete() const { return false; }
};

}  // namespace spindrel::app
