/*
 * Reads a console font file through zlib, which passes plain files through unchanged, and hands
 * the bytes to DecodePsf. LoadSystemFont uses a named file alone, or else tries each path of
 * DefaultFontPaths in order and keeps the first one that decodes.
 */
#include "app/files/console_font.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace spindrel::app {

std::vector<std::string> DefaultFontPaths() {
  return {"/usr/share/consolefonts/default8x16.psf.gz", "/usr/share/consolefonts/default8x16.psfu.gz",
          "/usr/share/consolefonts/default8x16.psf", "/usr/share/kbd/consolefonts/default8x16.psfu.gz",
          "/usr/share/kbd/consolefonts/default8x16.psf.gz"};
}

bool LoadConsoleFont(const std::string& path, Font8x16& font, std::string& error) {
  gzFile f = gzopen(path.c_str(), "rb");  // reads plain files as they are
  if (f == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::uint8_t> data;
  std::uint8_t buf[8192];
  for (;;) {
    const int n = gzread(f, buf, sizeof buf);
    if (n < 0) {
      gzclose(f);
      error = path + ": cannot read (damaged file?)";
      return false;
    }
    if (n == 0) break;
    data.insert(data.end(), buf, buf + n);
    // Files above 4 MiB are refused; the size is checked after each 8 KiB chunk.
    if (data.size() > (1u << 22)) {
      gzclose(f);
      error = path + ": too large for a console font";
      return false;
    }
  }
  gzclose(f);
  // DecodePsf's reason gets the path in front of it, so the message names the file.
  if (!DecodePsf(data, font, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool LoadSystemFont(const std::string& path, Font8x16& font, std::string& error) {
  // A named file gets no fallback. For the default places, each reason is dropped and only the
  // fixed message below remains.
  if (!path.empty()) return LoadConsoleFont(path, font, error);
  for (const std::string& p : DefaultFontPaths()) {
    std::string why;
    if (LoadConsoleFont(p, font, why)) return true;
  }
  error =
      "no 8x16 console font found (looked for /usr/share/consolefonts/default8x16.psf.gz); "
      "install Debian's console-data package (apt-get install console-data) or name a font with --font";
  return false;
}

}  // namespace spindrel::app
