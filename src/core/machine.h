// The virtual PC: display memory and the colour table (DAC) with its ports,
// the retrace flag, the text screen, the BIOS keyboard buffer, the timer tick,
// the random generator and the virtual clock that paces all of them.
//
// One machine is "current" at a time; the demo's procedures reach it through
// Pc(). Counted work (pixel accesses, key tests, real functions) becomes
// virtual time at sync points, where due events (display refresh, timer tick,
// host wake-ups) run in time order.
#pragma once

#include <array>
#include <cassert>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/host_port.h"
#include "core/keyboard.h"
#include "core/text_screen.h"

namespace spindrel {

enum class VideoMode { kText, kMode13h };

using DacTable = std::array<std::uint8_t, 768>;
using FontTable = std::array<std::uint8_t, 4096>;
using TickHandler = void (*)();

// Thrown to unwind to the program's entry when the program ends.
struct ProgramExit {
  int code;
};

struct DosFile;

class Machine {
 public:
  explicit Machine(HostPort& host, std::int64_t opsPerSecond = kSpeed486);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- Display memory and mode -------------------------------------------
  std::array<std::uint8_t, 65536> vram{};
  VideoMode mode() const { return mode_; }
  void SetMode13h();
  void SetTextMode();
  TextScreen& text() { return text_; }
  const TextScreen& text() const { return text_; }

  // --- Colour table -------------------------------------------------------
  const DacTable& dac() const { return dac_; }
  // Bumped on every change of the DAC, so a host rebuilds colours only then.
  std::uint64_t dacVersion() const { return dacVersion_; }
  void PortDacWriteIndex(std::uint8_t index);
  void PortDacReadIndex(std::uint8_t index);
  void PortDacWriteData(std::uint8_t value);
  std::uint8_t PortDacReadData();
  bool RetraceFlag();
  void WaitRetrace();

  // --- Clock ---------------------------------------------------------------
  // Counts work; crossing the sync threshold runs a sync point.
  void Count(std::uint32_t ops) {
    pendingOps_ += ops;
    if (pendingOps_ >= kSyncEveryOps) Sync();
  }
  void Sync();
  Nanos Now() const { return now_; }
  void AdvanceTo(Nanos target);
  void Delay(std::uint16_t ms);
  std::int64_t opsPerSecond() const { return opsPerSecond_; }
  std::uint64_t refreshCount() const { return nextRefresh_; }
  // The time of the event being run (a refresh, a tick, a host wake-up), or
  // Now() between events. A key that enters the buffer during an event, and
  // is given back at this time, enters at the same point of the run again.
  Nanos EventTime() const { return eventTime_ != kNever ? eventTime_ : now_; }
  static Nanos RefreshTime(std::uint64_t index);
  static Nanos TickTime(std::uint64_t index);

  // --- Keyboard --------------------------------------------------------------
  Keyboard& keyboard() { return keyboard_; }
  // A key test. A host may type a key when it finds none waiting
  // (HostPort::KeyboardIdle), except for the quit check, which only looks
  // for a quit key and never waits for one.
  bool KeyPressed();
  bool KeyPressedForQuitCheck();
  std::uint8_t ReadKey();

  // --- Timer tick --------------------------------------------------------------
  TickHandler tickVector() const { return tickVector_; }
  void SetTickVector(TickHandler handler) { tickVector_ = handler; }
  // The time-of-day count that the BIOS tick handler keeps.
  std::uint32_t biosTicks() const { return biosTicks_; }
  void BiosTick() { ++biosTicks_; }
  static void BiosTickHandler();

  // --- Random numbers ------------------------------------------------------------
  std::uint32_t randSeed = 0;
  // When set, Randomize uses this instead of the time of day.
  std::optional<std::uint32_t> fixedSeed;

  // --- Character set -----------------------------------------------------------
  FontTable romFont{};

  // --- Files ---------------------------------------------------------------------
  // The folder in which relative file names resolve, like the current
  // directory of DOS; empty: the process's current directory.
  std::string fileFolder;
  void TrackFile(DosFile* file);
  void UntrackFile(DosFile* file);

  // --- Scenes and the end ----------------------------------------------------------
  void SceneStarted(std::string_view name);
  std::string_view currentScene() const { return scene_; }
  // Ends the program at the next sync point (window closed, stop time...).
  void RequestExit(int code) {
    exitRequest_ = code;
    exitRequested_ = true;
  }
  [[noreturn]] void EndProgram(int code);
  // The run was ended from outside the demo (RequestExit, a signal); the
  // event time at which that was noticed.
  bool endedFromOutside() const { return endedFromOutside_; }
  Nanos outsideEndTime() const { return outsideEndTime_; }
  // Puts the machine in order after the program ended: BIOS tick handler back,
  // open files closed (unfinished cache files removed).
  void Shutdown();

  HostPort& host() { return host_; }
  void SetFollowWallClock(bool on) { followWall_ = on; }

  // Set from a signal handler; the next sync point ends the program with
  // 128 + signal number.
  static volatile std::sig_atomic_t pendingSignal;

 private:
  void RunDueEvents();
  Nanos NextEventTime() const;
  void RunTick();
  void CheckExit();

  HostPort& host_;
  VideoMode mode_ = VideoMode::kText;
  TextScreen text_;
  DacTable dac_{};
  std::uint64_t dacVersion_ = 1;
  std::uint8_t dacAddress_ = 0;
  std::uint8_t dacComponent_ = 0;

  Nanos now_ = 0;
  Nanos eventTime_ = kNever;
  std::uint32_t pendingOps_ = 0;
  std::int64_t opsPerSecond_;
  std::int64_t opRemainder_ = 0;
  std::uint64_t nextRefresh_ = 0;
  std::uint64_t nextTick_ = 1;
  bool followWall_ = false;

  Keyboard keyboard_;
  TickHandler tickVector_ = &Machine::BiosTickHandler;
  std::uint32_t biosTicks_ = 0;
  bool inTick_ = false;
  bool tickHeld_ = false;

  std::vector<DosFile*> openFiles_;
  std::string scene_;
  bool exitRequested_ = false;
  int exitRequest_ = 0;
  bool endedFromOutside_ = false;
  Nanos outsideEndTime_ = 0;
};

// The current machine. Exactly one exists while the program runs; a demo
// procedure called without one is a fault of the caller.
extern Machine* g_pc;
inline Machine& Pc() {
  assert(g_pc != nullptr && "no machine: make a Machine before calling the demo's procedures");
  return *g_pc;
}

}  // namespace spindrel
