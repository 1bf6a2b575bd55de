// The browser host: the picture on the page's canvas, keys from the page,
// the clock from the browser. It hands control back to the browser at every
// display refresh (the program is built with Asyncify, so a wait here lets
// the page run): while the virtual clock is ahead of the browser's it sleeps
// on a timer; in fast mode it only lets the page's waiting tasks run (keys,
// drawing a few times a second) and goes on. A hidden page pauses the demo; its clock slips.
#pragma once

#include <array>
#include <deque>
#include <string_view>
#include <vector>

#include "core/host_port.h"
#include "core/machine.h"
#include "host/pacing/frame_pacer.h"
#include "host/web/key_map.h"
#include "picture/crt_filter.h"
#include "picture/frame_converter.h"

namespace spindrel::web {

// What the page's picture() reads: the display as the machine holds it.
struct PictureState {
  std::int32_t textMode = 1;  // 1: text mode, 0: mode 13h
  std::array<std::uint8_t, 64000> indices{};
  DacTable dac{};
  std::array<char, 25 * 81> text{};  // 25 lines, trailing blanks removed, each ended by '\n'
};

class WebHost : public HostPort {
 public:
  explicit WebHost(bool fast);
  ~WebHost() override;

  void Refresh(Machine& machine, Nanos now) override;
  void SceneStarted(Machine& machine, std::string_view name, Nanos now) override;
  bool RealTime() const override { return !fast_; }
  Nanos WallNow() const override;

  // A key pressed on the page, queued for the next refresh. Returns what the
  // key is to the PC, so that the page keeps PC keys from the browser.
  KeyActionKind KeyFromPage(std::string_view code, unsigned mods);

  // The page wants the run to end (to run the program again): it ends at the
  // next refresh, as a closed window ends it.
  void RequestStop() { stopRequested_ = true; }

  // The program ended: the last picture stays on the page and in picture().
  void Ended(const Machine& machine);

  // The CRT look on (at the canvas's size in device pixels) or off. The
  // picture is drawn again at once. False when the look is off, or the
  // canvas too small for it (then the picture goes to the page as before).
  bool SetLook(bool on, int width, int height);

  // The display as it stands (live while the program runs, the last one
  // after it ended).
  const PictureState& Picture();
  double Seconds() const;

  // The host the page talks to, while one exists.
  static WebHost* current() { return current_; }

 private:
  void PumpKeys(Machine& machine);
  void Show(const Machine& machine, bool force);
  // Hands the converted picture to the page: as it is, or with the CRT look
  // (only the areas that changed).
  void Present(const std::uint8_t* dirtyRows);
  void WaitWhileHidden(Nanos now);
  static void Capture(const Machine& machine, PictureState& out);

  static WebHost* current_;
  bool fast_;
  bool stopRequested_ = false;
  host::FramePacer pacer_;
  Nanos lastYield_ = 0;
  Nanos lastDraw_ = 0;
  std::deque<KeyAction> keys_;

  // What the canvas shows, so that an unchanged picture is not drawn again.
  picture::FrameConverter converter_{picture::PixelOrder::kRgbaBytes};
  std::vector<std::uint32_t> rgba_;
  int width_ = 0, height_ = 0;  // of the picture in rgba_; 0 before the first

  // The CRT look: the canvas's size, and the picture drawn at it.
  picture::CrtPlan look_;
  int lookW_ = 0, lookH_ = 0;
  picture::CrtFilter crt_;
  std::vector<std::uint32_t> frame_;
  std::vector<std::int32_t> areas_;  // x, y, width, height of each area drawn

  const Machine* machine_ = nullptr;  // while the program runs
  PictureState picture_;
  Nanos endedAt_ = 0;
};

}  // namespace spindrel::web
