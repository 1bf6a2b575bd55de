/*
 * Writes a session's keys as a replayable key script. Open creates the file and writes comment
 * lines naming the seed, the speed, the notes and a replay command. Key, Break and End then append
 * timed lines. Every write goes through Line, which flushes each line, prints one message on the
 * first failure and writes nothing after it.
 */
#include "app/cli/saved_keys.h"

#include <cerrno>
#include <cstring>

#include "core/keys.h"

namespace spindrel::app {

// For 12345678901 ns this gives "12.345678901s": whole seconds, then the remainder padded to nine
// digits.
std::string FormatKeyTime(Nanos t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld.%09llds", static_cast<long long>(t / kNanosPerSecond),
                static_cast<long long>(t % kNanosPerSecond));
  return buf;
}

SavedKeys::~SavedKeys() {
  if (file_ != nullptr) std::fclose(file_);
}

bool SavedKeys::Open(const std::string& path, std::uint32_t seed, const std::string& speed, const std::string& notes,
                     std::string& error) {
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  path_ = path;
  Line("# spindrel session: the keys that entered the keyboard buffer, at their virtual times");
  Line("# seed " + std::to_string(seed));
  Line("# speed " + speed);
  std::size_t start = 0;
  // Each line of the notes becomes its own comment line. A trailing newline adds no empty comment,
  // because the loop stops once start reaches the end: "a\nb\n" gives "# a" and "# b".
  while (start < notes.size()) {
    const auto nl = notes.find('\n', start);
    Line("# " + notes.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  Line("# replay: spindrel --headless --seed " + std::to_string(seed) + " --speed " + speed + " --keys FILE");
  // Returns ok_, so a failed header write gives false even though the file is open. Line has
  // already printed that failure.
  return ok_;
}

void SavedKeys::Key(Nanos t, KeyStroke key) { Line(FormatKeyTime(t) + " " + KeyName(key)); }

void SavedKeys::Break(Nanos t) { Line(FormatKeyTime(t) + " Ctrl-Break"); }

void SavedKeys::End(Nanos t, bool stop, const std::string& why) {
  Line("# ended at " + FormatKeyTime(t) + ": " + why);
  // The comment is always written. The "stop" line is written only when the replay must end at the
  // same moment.
  if (stop) Line(FormatKeyTime(t) + " stop");
}

void SavedKeys::Line(const std::string& text) {
  // Once a write has failed, later lines are dropped, so the failure is reported only once.
  if (file_ == nullptr || !ok_) return;
  // Written through at once: the file is complete at every moment.
  if (std::fprintf(file_, "%s\n", text.c_str()) < 0 || std::fflush(file_) != 0) {
    std::fprintf(stderr, "spindrel: cannot write keys to \"%s\": %s\n", path_.c_str(), std::strerror(errno));
    ok_ = false;
  }
}

}  // namespace spindrel::app
