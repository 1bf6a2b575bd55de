// A fingerprint of a whole run, refresh by refresh: for every display refresh
// a hash of the picture and one of the DAC, with the scene starts between
// them. Two runs that show the same pictures in the same colours at the same
// virtual times give the same file, so a stored one catches any change to a
// pixel or a colour anywhere in the demo.
//
// The file is text, one line per moment:
//   scene 17.932651 title          a scene starts (virtual seconds, as in the trace)
//   1262 3f09a1c2 77e0c4d1         refresh 1262: picture hash, DAC hash
//   exit 8270 0                    the run ended after refresh 8270 with exit code 0
// A refresh that shows the same picture in the same colours as the one before
// is left out, so waiting scenes cost nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/clock.h"

namespace spindrel {
class Machine;
}

namespace spindrel::app {

// 32-bit hashes of what the display shows: the picture (mode 13h's 64000
// points; in text mode the 720 x 400 text picture and the cursor's place) and
// the 256-entry DAC.
struct FrameHash {
  std::uint32_t picture = 0;
  std::uint32_t dac = 0;
  bool operator==(const FrameHash&) const = default;
};
FrameHash HashDisplay(const Machine& machine);

class FrameHashLog {
 public:
  FrameHashLog() = default;
  FrameHashLog(const FrameHashLog&) = delete;
  FrameHashLog& operator=(const FrameHashLog&) = delete;
  ~FrameHashLog();

  // False with a reason when the file cannot be created.
  bool Open(const std::string& path, std::string& error);
  bool active() const { return file_ != nullptr; }

  void Refresh(const Machine& machine);
  void SceneStarted(std::string_view name, Nanos now);
  // Writes the exit line and closes the file; false when it could not be
  // written completely.
  bool Finish(int code);

 private:
  std::FILE* file_ = nullptr;
  std::uint64_t refreshes_ = 0;
  bool haveLast_ = false;
  FrameHash last_;
};

}  // namespace spindrel::app
