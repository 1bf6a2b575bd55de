/*
 * Runs the virtual PC's clock and devices. Counted work waits in pendingOps_ until Sync turns it
 * into nanoseconds at the set speed, while port transfers add their fixed cost to now_ directly.
 * Sync and AdvanceTo then run each due event in time order: display refreshes, timer ticks and
 * host wakeups. Key reads, delays and retrace waits move the clock from event to event, and the
 * program ends by throwing ProgramExit through EndProgram.
 */
#include "core/machine.h"

#include <algorithm>

#include "core/default_palette.h"
#include "core/dos_files.h"

namespace spindrel {

Machine* g_pc = nullptr;
volatile std::sig_atomic_t Machine::pendingSignal = 0;

namespace {
// Refresh k starts at k * 800 * 449 / 25.175 MHz; tick k at k * 65536 / 1193182 Hz.
constexpr std::int64_t kRefreshNum = 800LL * 449 * 1'000'000'000;
// Times are computed from the index rather than summed, so they never drift: refresh 1 is at
// 14,268,123 ns and tick 1 at 54,925,401 ns.
constexpr std::int64_t kRefreshDen = 25'175'000;
constexpr std::int64_t kTickNum = 65536LL * 1'000'000'000;
constexpr std::int64_t kTickDen = 1'193'182;
}  // namespace

Nanos Machine::RefreshTime(std::uint64_t index) {
  // The 128-bit product is needed: in 64 bits, index * kRefreshNum overflows after about 25,700
  // refreshes, roughly six minutes.
  return static_cast<Nanos>(static_cast<__int128>(index) * kRefreshNum / kRefreshDen);
}

Nanos Machine::TickTime(std::uint64_t index) {
  return static_cast<Nanos>(static_cast<__int128>(index) * kTickNum / kTickDen);
}

Machine::Machine(HostPort& host, std::int64_t opsPerSecond) : host_(host), opsPerSecond_(opsPerSecond) {
  dac_ = DefaultVgaPalette();
  text_.Clear(0x07);
  g_pc = this;
}

Machine::~Machine() {
  if (g_pc == this) g_pc = nullptr;
}

// --- Display ------------------------------------------------------------------

void Machine::SetMode13h() {
  Sync();
  mode_ = VideoMode::kMode13h;
  vram.fill(0);
  dac_ = DefaultVgaPalette();
  ++dacVersion_;
}

void Machine::SetTextMode() {
  Sync();
  mode_ = VideoMode::kText;
  vram.fill(0);
  dac_ = DefaultVgaPalette();
  ++dacVersion_;
  text_.Clear(0x07);
}

void Machine::PortDacWriteIndex(std::uint8_t index) {
  now_ += kPortTransferTime;
  dacAddress_ = index;
  dacComponent_ = 0;
}

void Machine::PortDacReadIndex(std::uint8_t index) {
  now_ += kPortTransferTime;
  dacAddress_ = index;
  dacComponent_ = 0;
}

void Machine::PortDacWriteData(std::uint8_t value) {
  now_ += kPortTransferTime;
  dac_[dacAddress_ * 3 + dacComponent_] = value & 63;
  ++dacVersion_;
  if (++dacComponent_ == 3) {
    dacComponent_ = 0;
    ++dacAddress_;  // wraps from 255 to 0
  }
}

std::uint8_t Machine::PortDacReadData() {
  now_ += kPortTransferTime;
  const std::uint8_t value = dac_[dacAddress_ * 3 + dacComponent_];
  if (++dacComponent_ == 3) {
    dacComponent_ = 0;
    ++dacAddress_;
  }
  return value;
}

bool Machine::RetraceFlag() {
  Sync();
  // nextRefresh_ - 1 is the latest refresh run, and before the first one the flag is down. At
  // 14,300,000 ns the flag is up, 31,877 ns into refresh 1.
  if (nextRefresh_ == 0) return false;
  return now_ - RefreshTime(nextRefresh_ - 1) < kRetraceLength;
}

// A call while the flag is already up returns at once.
void Machine::WaitRetrace() {
  while (!RetraceFlag()) AdvanceTo(RefreshTime(nextRefresh_));
}

// --- Clock ----------------------------------------------------------------------

void Machine::Sync() {
  if (pendingOps_ != 0) {
    // The remainder keeps fractions of a nanosecond: at 3,000,000 operations a second, one
    // operation adds 333 ns and leaves 1,000,000, and three single syncs add exactly 1,000 ns.
    opRemainder_ += static_cast<std::int64_t>(pendingOps_) * kNanosPerSecond;
    now_ += opRemainder_ / opsPerSecond_;
    opRemainder_ %= opsPerSecond_;
    pendingOps_ = 0;
  }
  if (followWall_) now_ = std::max(now_, host_.WallNow());
  RunDueEvents();
}

Nanos Machine::NextEventTime() const {
  return std::min({RefreshTime(nextRefresh_), TickTime(nextTick_), host_.NextWakeup()});
}

void Machine::RunDueEvents() {
  // Handlers can call Sync and so nest this loop; eventTime_ is saved and restored so the outer
  // event's time survives.
  const Nanos outer = eventTime_;
  CheckExit();
  for (;;) {
    const Nanos refresh = RefreshTime(nextRefresh_);
    const Nanos tick = TickTime(nextTick_);
    const Nanos wake = host_.NextWakeup();
    const Nanos next = std::min({refresh, tick, wake});
    if (next > now_) break;
    eventTime_ = next;
    // On equal times a refresh runs before a tick, and a tick before a wakeup.
    if (next == refresh) {
      // Each counter moves on before its handler runs, so a nested call never runs the same event
      // twice.
      ++nextRefresh_;
      host_.Refresh(*this, refresh);
    } else if (next == tick) {
      ++nextTick_;
      RunTick();
    } else {
      // Wakeup must move NextWakeup past now_, or this loop calls it again.
      host_.Wakeup(*this, now_);
    }
    CheckExit();
  }
  eventTime_ = outer;
}

void Machine::RunTick() {
  if (inTick_) {
    // The routine is still running: the tick waits until it returns.
    tickHeld_ = true;
    return;
  }
  // However many ticks were held during a run, they give one extra run, because tickHeld_ is only
  // a flag.
  do {
    tickHeld_ = false;
    inTick_ = true;
    tickVector_();
    inTick_ = false;
  } while (tickHeld_);
}

void Machine::AdvanceTo(Nanos target) {
  Sync();
  for (;;) {
    const Nanos next = NextEventTime();
    if (next > target) break;
    // Each event runs with now_ at its own time rather than at the target, and events exactly at
    // the target still run.
    now_ = std::max(now_, next);
    RunDueEvents();
  }
  now_ = std::max(now_, target);
}

void Machine::Delay(std::uint16_t ms) {
  Sync();
  if (ms == 0) return;
  // Delay(10) moves the clock 10,000,000 ns on.
  AdvanceTo(now_ + static_cast<Nanos>(ms) * kNanosPerMilli);
}

void Machine::CheckExit() {
  if (pendingSignal != 0) {
    const int sig = pendingSignal;
    pendingSignal = 0;
    endedFromOutside_ = true;
    outsideEndTime_ = EventTime();
    // The exit code is 128 plus the signal number, so SIGINT (2) ends with 130.
    EndProgram(128 + sig);
  }
  if (exitRequested_) {
    exitRequested_ = false;
    endedFromOutside_ = true;
    outsideEndTime_ = EventTime();
    EndProgram(exitRequest_);
  }
}

// --- Keyboard ----------------------------------------------------------------------

bool Machine::KeyPressed() {
  Count(kKeyTestOps);
  Sync();
  // The host may type a key only when none is waiting.
  if (!keyboard_.Waiting()) host_.KeyboardIdle(*this);
  return keyboard_.Waiting();
}

bool Machine::KeyPressedForQuitCheck() {
  Count(kKeyTestOps);
  // Unlike KeyPressed, this does not ask the host to type a key.
  Sync();
  return keyboard_.Waiting();
}

std::uint8_t Machine::ReadKey() {
  Count(kKeyReadOps);
  Sync();
  if (!keyboard_.Waiting()) host_.KeyboardIdle(*this);
  while (!keyboard_.Waiting()) AdvanceTo(NextEventTime());
  // Read must not run with a break pending, so a break is handled first: the buffer is emptied, ^C
  // is shown and the program exits with 255.
  if (keyboard_.breakPending()) {
    keyboard_.Flush();
    text_.Write("^C\r\n");
    EndProgram(255);
  }
  return keyboard_.Read();
}

// --- Timer tick ------------------------------------------------------------------------

void Machine::BiosTickHandler() { Pc().BiosTick(); }

// --- Files and the end ---------------------------------------------------------------------

void Machine::TrackFile(DosFile* file) { openFiles_.push_back(file); }

void Machine::UntrackFile(DosFile* file) { std::erase(openFiles_, file); }

void Machine::SceneStarted(std::string_view name) {
  Sync();
  scene_ = name;
  host_.SceneStarted(*this, name, now_);
}

void Machine::EndProgram(int code) { throw ProgramExit{code}; }

void Machine::Shutdown() {
  // The handler and flag are reset because an exit thrown during a tick leaves inTick_ set. Each
  // AbandonFile removes its file from openFiles_ through g_pc, which is what ends the loop.
  tickVector_ = &Machine::BiosTickHandler;
  inTick_ = false;
  while (!openFiles_.empty()) AbandonFile(*openFiles_.back());
}

}  // namespace spindrel
