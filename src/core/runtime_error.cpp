#include "core/runtime_error.h"

#include <cstdio>

#include "core/machine.h"

namespace spindrel {

ErrorSite ErrorSite::From(const CallSite& loc) {
  // The segment names the source file (by its base name, so that it does not
  // depend on where the tree was built), the offset the line.
  std::string_view file = loc.file;
  if (const auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint16_t hash = 0x1D0F;
  for (unsigned char c : file) {
    hash ^= static_cast<std::uint16_t>(c << 8);
    for (int bit = 0; bit < 8; ++bit) {
      hash = static_cast<std::uint16_t>((hash & 0x8000) ? (hash << 1) ^ 0x1021 : hash << 1);
    }
  }
  return ErrorSite{hash, static_cast<std::uint16_t>(loc.line)};
}

std::string FormatRuntimeError(int number, ErrorSite site) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Runtime error %03d at %04X:%04X.", number, site.segment, site.offset);
  return buf;
}

void RuntimeError(int number, ErrorSite site, std::string_view explanation) {
  const std::string report = FormatRuntimeError(number, site) + "\r\n";
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fflush(stdout);
  if (!explanation.empty()) {
    std::fprintf(stderr, "spindrel: %.*s\n", static_cast<int>(explanation.size()), explanation.data());
    std::fflush(stderr);
  }
  Pc().EndProgram(number);
}

}  // namespace spindrel
