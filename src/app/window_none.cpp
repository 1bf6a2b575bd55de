/*
 * For a build without windows: opening a window always fails with advice to run headless, and the
 * stats are all zero.
 */
#include "app/window.h"

namespace spindrel::app {

std::unique_ptr<HostPort> MakeWindowHost(const Options& /*options*/, std::string& error) {
  error = "this build has no window; run with --headless (and --snapshot WHEN:FILE.png to see pictures)";
  return nullptr;
}

std::string WindowStats() { return "0 pictures shown, 0 late, 0 dropped"; }

}  // namespace spindrel::app
