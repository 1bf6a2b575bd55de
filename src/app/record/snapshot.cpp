/*
 * Writes a snapshot of the display. A path ending in .txt, matched case-sensitively, gets the text
 * page's characters and needs text mode; any other path becomes a PNG of the captured display.
 */
#include "app/record/snapshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace spindrel::app {

bool WriteSnapshot(const Machine& machine, const std::string& path, std::string& error) {
  if (path.ends_with(".txt")) {
    std::string text;
    if (machine.mode() == VideoMode::kText) {
      text = machine.text().AsText();
    } else {
      error = "the display is in graphics mode (mode 13h); a .txt snapshot needs text mode";
      return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
      error = std::strerror(errno);
      return false;
    }
    // Both fwrite and fclose are checked, and the file is closed before either failure is
    // reported.
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) {
      error = std::strerror(errno);
      return false;
    }
    return true;
  }
  return WritePng(path, picture::CaptureDisplay(machine), error);
}

}  // namespace spindrel::app
