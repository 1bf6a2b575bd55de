// Runs the scripted side of a session on top of a display host: scripted keys
// at their times, snapshots, the stop time, the headless time limit, the
// trace, the saved keys (--save-keys) and the scenes passed over before
// --start-at. It is the host the machine sees; it hands refreshes on to the
// display host (a window or the headless host).
//
// --start-at SCENE: until SCENE starts, refreshes reach neither the display
// host nor the recording (so a window does not pace them), scripted keys due
// then are left out, and each scene that waits for a key is answered the
// moment it looks at an empty keyboard: Space, Enter on the introduction
// page, Esc in the toy.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/options.h"
#include "app/cli/saved_keys.h"
#include "app/record/frame_hashes.h"
#include "app/record/recorder.h"
#include "core/host_port.h"

namespace spindrel::app {

// A headless run ends after this much virtual time unless its stop time
// (--until) is counted from the start.
inline constexpr Nanos kHeadlessLimit = 3600 * kNanosPerSecond;
inline constexpr int kHeadlessLimitExitCode = 124;

class Director : public HostPort, public KeyListener {
 public:
  Director(HostPort& display, const Options& options, std::FILE* traceOut);

  // --save-keys: opens the file (before the run); the machine's keyboard is
  // then to report to this director (Keyboard::SetListener).
  bool SaveKeys(const std::string& path, std::uint32_t seed, const std::string& notes, std::string& error);
  void KeyEntered(KeyStroke key) override;
  void BreakEntered() override;

  void Refresh(Machine& machine, Nanos now) override;
  Nanos NextWakeup() const override;
  void Wakeup(Machine& machine, Nanos now) override;
  void SceneStarted(Machine& machine, std::string_view name, Nanos now) override;
  void KeyboardIdle(Machine& machine) override;
  bool RealTime() const override { return display_.RealTime(); }
  Nanos WallNow() const override { return display_.WallNow(); }

  // The program ended with `code`: completes the recording, takes the "exit"
  // snapshots, reports the snapshots never reached, writes the trace's exit
  // line. Returns the exit code to use (1 instead of 0 when a snapshot or the
  // recording could not be written).
  int Finish(Machine& machine, int code);

  // The --record recording.
  const Recorder& recorder() const { return recorder_; }

 private:
  enum class Kind { kKeys, kSnapshot, kUntil, kLimit, kRecord };
  struct Item {
    Kind kind;
    When when;
    Nanos at = kNever;      // kNever until a scene-relative time is known
    std::size_t index = 0;  // into the script or the snapshot list
    bool done = false;
  };
  void Add(Kind kind, const When& when, std::size_t index);
  void Recompute();
  void Snapshot(Machine& machine, const SnapshotRequest& request);
  void Trace(Nanos now, const std::string& what);

  HostPort& display_;
  const Options& options_;
  std::FILE* traceOut_;
  std::vector<Item> items_;
  Nanos next_ = kNever;
  bool snapshotFailed_ = false;
  Recorder recorder_;
  FrameHashLog frameHashes_;
  Nanos stoppedAt_ = kNever;  // the stop time, once it ended the run
  bool passingOver_ = false;  // before the --start-at scene
  SavedKeys savedKeys_;
  Nanos keyTime_ = kNever;  // the time of the scripted keys being typed
};

// The key that answers a scene waiting for one when --start-at passes over
// it; nullptr for a scene that does not wait.
const KeyStroke* AnswerFor(std::string_view scene);

}  // namespace spindrel::app
