// X errors that SDL's own wake-up messages can cause on the way out.
#pragma once

namespace spindrel::sdl {

// SDL wakes a thread waiting for events by sending a message to the window
// over a second connection to the X server. A key pressed just before the
// program ends sends one; when the window is destroyed right after, the
// server may handle the destroy first and answer the message with
// BadWindow, which reaches the program only as SDL closes that connection.
// Xlib's default handler would then end the program with exit code 1 after
// it had ended cleanly. Installed before SDL starts (SDL chains to the
// handler it finds), this handler lets that one error pass and leaves every
// other error to Xlib's default. Does nothing when built without X11.
void GuardAgainstLateWakeupErrors();

}  // namespace spindrel::sdl
