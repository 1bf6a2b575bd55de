// --save-keys: a session's keys as a key script. Every key that enters the
// keyboard buffer (typed on the window, scripted, or answering a scene passed
// over by --start-at) becomes a line "12.345678901s KEY" with the virtual
// time at which it entered, to the nanosecond; comment lines at the top name
// the seed and the speed. Each line is written out as it comes, so the file
// is whole however the program ends. A run ended from outside the demo (the
// window closed, a signal, the stop time) ends with a "WHEN stop" line, so
// that the replay ends at the same moment.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/clock.h"
#include "core/keyboard.h"

namespace spindrel::app {

// "12.345678901s": virtual seconds with nine decimals, as key scripts read it.
std::string FormatKeyTime(Nanos t);

class SavedKeys {
 public:
  SavedKeys() = default;
  SavedKeys(const SavedKeys&) = delete;
  SavedKeys& operator=(const SavedKeys&) = delete;
  ~SavedKeys();

  // Creates `path` and writes the comment lines. `notes` are further comment
  // lines (without '#'). False with a reason when the file cannot be made.
  bool Open(const std::string& path, std::uint32_t seed, const std::string& speed, const std::string& notes,
            std::string& error);
  bool open() const { return file_ != nullptr; }

  void Key(Nanos t, KeyStroke key);
  void Break(Nanos t);
  // The run ended at `t`; `why` for the comment. With `stop`, the line that
  // ends the replay there.
  void End(Nanos t, bool stop, const std::string& why);
  // False when a write failed (a message was given).
  bool ok() const { return ok_; }

 private:
  void Line(const std::string& text);

  std::FILE* file_ = nullptr;
  std::string path_;
  bool ok_ = true;
};

}  // namespace spindrel::app
