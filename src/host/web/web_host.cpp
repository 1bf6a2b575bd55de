#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>

#include "picture/text_render.h"

// The page's side (web/page.js), reached through Module.page.
// The picture (RGBA, in the program's memory until the next one) is new.
EM_JS(void, PageDraw, (const void* rgba, int width, int height), { Module.page.draw(rgba, width, height); });
// The CRT look's picture (RGBA, the canvas's size) is new in the areas
// given as x, y, width and height each.
EM_JS(void, PageDrawAreas, (const void* rgba, int width, int height, const std::int32_t* areas, int count),
      { Module.page.drawAreas(rgba, width, height, areas, count); });
EM_JS(int, PageHidden, (), { return Module.page.hidden() ? 1 : 0; });
EM_JS(void, PageScene, (const char* name), { Module.page.scene(UTF8ToString(name)); });
EM_JS(void, PageKeepFiles, (), { Module.page.keepFiles(); });
// Comes back at the page's next display frame (requestAnimationFrame).
EM_ASYNC_JS(void, PageNextFrame, (), { await Module.page.nextFrame(); });
// Lets the page run its waiting tasks (keys, drawing) and comes back at once.
EM_ASYNC_JS(void, PageYield, (), { await Module.page.nextTask(); });

namespace spindrel::web {
namespace {

// In fast mode the page gets control back this often (wall time), and the
// picture is drawn at most this often.
constexpr Nanos kFastYieldEvery = 10 * kNanosPerMilli;
constexpr Nanos kFastDrawEvery = 16 * kNanosPerMilli;
// While the page is hidden it looks again this often.
constexpr int kHiddenPollMs = 250;

Nanos Wall() { return static_cast<Nanos>(emscripten_get_now() * 1e6); }

}  // namespace

WebHost* WebHost::current_ = nullptr;

WebHost::WebHost(bool fast) : fast_(fast) {
  current_ = this;
  rgba_.reserve(picture::kTextWidth * picture::kTextHeight);  // stays in place: the page reads it later
}

WebHost::~WebHost() {
  if (current_ == this) current_ = nullptr;
}

Nanos WebHost::WallNow() const { return pacer_.started() ? pacer_.VirtualAt(Wall()) : 0; }

void WebHost::Refresh(Machine& machine, Nanos now) {
  machine_ = &machine;
  if (stopRequested_) {
    stopRequested_ = false;
    machine.RequestExit(0);
  }
  PumpKeys(machine);
  if (fast_) {
    // As fast as the page computes, but the page runs its waiting tasks
    // (keys, drawing) many times a second.
    const Nanos wall = Wall();
    if (wall - lastYield_ < kFastYieldEvery) return;
    if (wall - lastDraw_ >= kFastDrawEvery) {
      Show(machine, false);
      lastDraw_ = wall;
    }
    PageYield();
    lastYield_ = Wall();
    PumpKeys(machine);
    return;
  }
  // Held to the browser's clock: the refreshes due by a display frame are
  // run at that frame, and the latest picture is drawn with it.
  if (PageHidden()) WaitWhileHidden(now);
  const Nanos due = pacer_.Schedule(now, Wall());
  while (due - Wall() >= kNanosPerMilli) {
    PageNextFrame();
    if (PageHidden()) {
      WaitWhileHidden(now);
      break;
    }
  }
  PumpKeys(machine);
  Show(machine, false);
}

void WebHost::WaitWhileHidden(Nanos now) {
  while (PageHidden()) emscripten_sleep(kHiddenPollMs);
  pacer_.Restart(now, Wall());
}

void WebHost::SceneStarted(Machine& /*machine*/, std::string_view name, Nanos /*now*/) {
  PageScene(std::string(name).c_str());
  // Cache files finished since the last scene go to the browser's storage.
  PageKeepFiles();
}

KeyActionKind WebHost::KeyFromPage(std::string_view code, unsigned mods) {
  const KeyAction action = TranslateKey(code, mods);
  if (action.kind == KeyActionKind::kStroke || action.kind == KeyActionKind::kBreak) keys_.push_back(action);
  return action.kind;
}

void WebHost::PumpKeys(Machine& machine) {
  while (!keys_.empty()) {
    const KeyAction a = keys_.front();
    keys_.pop_front();
    if (a.kind == KeyActionKind::kBreak) {
      machine.keyboard().Break();
    } else {
      machine.keyboard().Press(a.stroke);  // dropped while 15 keys wait
    }
  }
}

void WebHost::Show(const Machine& machine, bool force) {
  const bool cursor = picture::CursorShown(machine);
  if (!force && !converter_.Changed(machine, cursor)) return;
  width_ = picture::FrameConverter::WidthOf(machine.mode());
  height_ = picture::FrameConverter::HeightOf(machine.mode());
  rgba_.resize(static_cast<std::size_t>(width_) * height_);
  converter_.Convert(machine, cursor, rgba_.data(), width_);
  Present(converter_.dirtyRows().data());
}

void WebHost::Present(const std::uint8_t* dirtyRows) {
  if (width_ == 0) return;
  if (lookW_ > 0) look_ = picture::PlanCrt(width_, height_, picture::Aspect::kCrt, lookW_, lookH_, true);
  if (lookW_ == 0 || !look_.crt) {
    PageDraw(rgba_.data(), width_, height_);
    return;
  }
  const std::size_t size = static_cast<std::size_t>(lookW_) * lookH_;
  if (frame_.size() != size) frame_.assign(size, 0xFF000000u);  // opaque black bars
  if (!crt_.ConfiguredFor(width_, height_, look_, picture::PixelOrder::kRgbaBytes)) {
    crt_.Configure(width_, height_, look_, picture::PixelOrder::kRgbaBytes);
  }
  const picture::Rect& area = look_.picture;
  const auto drawn = crt_.Draw(
      rgba_.data(), width_, frame_.data() + static_cast<std::ptrdiff_t>(area.y) * lookW_ + area.x, lookW_, dirtyRows);
  areas_.clear();
  for (const picture::Rect& r : drawn) areas_.insert(areas_.end(), {area.x + r.x, area.y + r.y, r.w, r.h});
  if (!drawn.empty()) PageDrawAreas(frame_.data(), lookW_, lookH_, areas_.data(), static_cast<int>(drawn.size()));
}

bool WebHost::SetLook(bool on, int width, int height) {
  const bool was = lookW_ > 0 && look_.crt;
  const int w = on && width > 0 && height > 0 ? width : 0;
  if (w != lookW_ || (w > 0 && height != lookH_)) frame_.clear();  // a new canvas: black
  lookW_ = w;
  lookH_ = w > 0 ? height : 0;
  if (lookW_ > 0 || was) Present(nullptr);  // the whole picture again
  // Both modes' pictures fill the same 4:3 area, so one of them tells.
  return lookW_ > 0 && picture::PlanCrt(320, 200, picture::Aspect::kCrt, lookW_, lookH_, true).crt;
}

void WebHost::Capture(const Machine& machine, PictureState& out) {
  out.textMode = machine.mode() == VideoMode::kText ? 1 : 0;
  std::copy_n(machine.vram.begin(), out.indices.size(), out.indices.begin());
  out.dac = machine.dac();
  const std::string text = machine.text().AsText();
  const std::size_t n = std::min(text.size(), out.text.size() - 1);
  std::memcpy(out.text.data(), text.data(), n);
  out.text[n] = '\0';
}

void WebHost::Ended(const Machine& machine) {
  Show(machine, true);
  Capture(machine, picture_);
  endedAt_ = machine.Now();
  machine_ = nullptr;
  PageKeepFiles();
}

const PictureState& WebHost::Picture() {
  if (machine_ != nullptr) Capture(*machine_, picture_);
  return picture_;
}

double WebHost::Seconds() const {
  const Nanos t = machine_ != nullptr ? machine_->Now() : endedAt_;
  return static_cast<double>(t) / static_cast<double>(kNanosPerSecond);
}

}  // namespace spindrel::web

// What the page calls (web/page.js).
extern "C" {

// Where the page writes a key's KeyboardEvent.code (ASCII, 0-ended) before
// calling spindrel_key.
EMSCRIPTEN_KEEPALIVE char* spindrel_key_code() {
  static char code[32];
  return code;
}

// A key pressed on the page, its code in spindrel_key_code(): 0 when the
// browser keeps it, 1 when it went to the PC, 2 for the fullscreen key.
EMSCRIPTEN_KEEPALIVE int spindrel_key(unsigned mods) {
  using spindrel::web::KeyActionKind;
  spindrel::web::WebHost* host = spindrel::web::WebHost::current();
  const char* code = spindrel_key_code();
  if (host == nullptr) return 0;
  switch (host->KeyFromPage(std::string_view(code, strnlen(code, 31)), mods)) {
    case KeyActionKind::kStroke:
    case KeyActionKind::kBreak: return 1;
    case KeyActionKind::kFullscreen: return 2;
    case KeyActionKind::kNone: break;
  }
  return 0;
}

// Ends the run at its next refresh; the page then runs the program again.
EMSCRIPTEN_KEEPALIVE void spindrel_stop() {
  if (spindrel::web::WebHost* host = spindrel::web::WebHost::current()) host->RequestStop();
}

// The display: a PictureState (text-mode flag, 64000 indices, 768 DAC
// values, the 25 text lines); 0 before the program runs.
EMSCRIPTEN_KEEPALIVE const void* spindrel_picture() {
  spindrel::web::WebHost* host = spindrel::web::WebHost::current();
  return host != nullptr ? &host->Picture() : nullptr;
}

// The CRT look on (1) at the canvas's size in device pixels, or off (0):
// 1 when the look draws, 0 when it is off or the canvas too small for it.
EMSCRIPTEN_KEEPALIVE int spindrel_look(int on, int width, int height) {
  spindrel::web::WebHost* host = spindrel::web::WebHost::current();
  return host != nullptr && host->SetLook(on != 0, width, height) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE double spindrel_seconds() {
  spindrel::web::WebHost* host = spindrel::web::WebHost::current();
  return host != nullptr ? host->Seconds() : 0.0;
}

}  // extern "C"
