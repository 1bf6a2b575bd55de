// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/key_script.h"
#include "app/cli/when.h"

namespace spindrel::app {

struct SnapshotRequest {
  When when;
  std::string path;
};

struct Options {
  bool headless = false;
  bool help = false;
  bool version = false;
  bool trace = false;
  bool stats = false;  // --stats: a line of counts on stderr at the end
  std::optional<std::uint32_t> seed;
  std::int64_t opsPerSecond = 0;  // set from --speed
  bool speedMax = false;
  std::string speedName = "486";
  std::vector<ScriptLine> script;
  std::vector<SnapshotRequest> snapshots;
  std::optional<When> until;
  std::string record;              // --record: a .gif, .mp4, .mkv, .webm or a folder
  std::optional<When> recordFrom;  // --from: when the recording begins
  int recordWidth = 0;             // --record-size; 0: the formats' own sizes
  int recordHeight = 0;
  std::string recordFps;      // --record-fps: "refresh" or a rate; empty: variable
  std::string recordQuality;  // --record-quality: lossless or visual; empty: by size
  std::string saveKeys;       // --save-keys: the file the session's keys go to
  std::string startAt;        // --start-at: the scene the program plays from
  std::string fontPath;
  std::string cacheDir;     // --cache-dir: empty for the current directory
  std::string frameHashes;  // --frame-hashes: a file of per-refresh hashes
  bool page = false;        // the web page's command line: messages name its parameters
  // Window options.
  bool fullscreen = false;
  int scale = 0;
  std::string filter = "sharp";
  std::string look = "sharp";  // sharp, crt or crt-mask: the window's and --record-size's
  std::string aspect = "4:3";
  bool vsync = false;
  std::string renderer = "auto";  // auto, gpu or surface
  // Terminal options.
  bool terminal = false;  // --terminal: play in the text terminal
  std::string colors;     // --colors: truecolor, 256 or 16; empty: detected
};

// Whose command line it is: the program's, or the one the web page makes
// from its URL parameters, which takes only the options a page can use.
enum class CommandLine { kProgram, kPage };

// Parses argv. On a usage error returns false with a message in `error`
// (the page's: naming its URL parameters, e.g. "until=: ...").
bool ParseCommandLine(int argc, char** argv, Options& options, std::string& error,
                      CommandLine kind = CommandLine::kProgram);
std::string UsageText();

}  // namespace spindrel::app
