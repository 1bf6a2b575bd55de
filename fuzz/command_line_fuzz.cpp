// Fuzz target: command lines, the program's and the one the page makes from
// its URL parameters. The input is the words separated by NUL bytes; its first
// byte chooses whose command line it is (odd: the page's).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool page = (data[0] & 1) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> words = {"spindrel"};
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\0', start);
    const std::string_view word = text.substr(start, end == std::string_view::npos ? end : end - start);
    // --keys reads a file or standard input: key scripts have a target of their own.
    if (word.starts_with("--keys")) return 0;
    words.emplace_back(word);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  spindrel::app::Options o;
  std::string error;
  const bool ok =
      spindrel::app::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), o, error,
                                      page ? spindrel::app::CommandLine::kPage : spindrel::app::CommandLine::kProgram);
  if (!ok) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  // What is accepted is within range.
  if (o.opsPerSecond < 1000) std::abort();
  if (o.recordWidth != 0 && (o.recordWidth < 320 || o.recordWidth > 7680 || o.recordWidth % 2 != 0 ||
                             o.recordHeight < 200 || o.recordHeight > 4320 || o.recordHeight % 2 != 0)) {
    std::abort();
  }
  if (o.recordWidth != 0 && o.record.empty()) std::abort();
  if (o.scale != 0 && (o.scale < 1 || o.scale > 16)) std::abort();
  if (o.until && o.until->offset < 0) std::abort();
  // The page takes only what a page can use (start= and hashes=1 stand for
  // --start-at and --frame-hashes).
  if (page && (!o.record.empty() || !o.saveKeys.empty() || !o.cacheDir.empty() || !o.snapshots.empty() ||
               !o.fontPath.empty() || o.fullscreen || o.terminal || o.help || o.version)) {
    std::abort();
  }
  return 0;
}
