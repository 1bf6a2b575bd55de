#include "host/sdl/x11_error_guard.h"

#if SPINDREL_HAS_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace spindrel::sdl {

#if SPINDREL_HAS_X11
namespace {

XErrorHandler previousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  // A wake-up sent to a window that is already gone: nothing to wake.
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

void GuardAgainstLateWakeupErrors() {
  if (previousHandler != nullptr) return;
  previousHandler = XSetErrorHandler(OnXError);
}
#else
void GuardAgainstLateWakeupErrors() {}
#endif

}  // namespace spindrel::sdl
