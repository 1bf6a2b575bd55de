#include "app/run.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>

#include "app/build_info.h"
#include "app/cli/options.h"
#include "app/director.h"
#include "app/files/cache_folder.h"
#include "app/files/console_font.h"
#include "app/files/paths.h"
#include "app/record/recorder.h"
#include "app/session.h"
#include "app/terminal.h"
#include "app/window.h"
#include "core/machine.h"
#include "host/headless/headless_host.h"

namespace spindrel::app {
namespace {

void OnSignal(int sig) { Machine::pendingSignal = sig; }

// A seed for a run given none, from the clock, as the demo would take one.
std::uint32_t SeedFromClock() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::uint32_t>(ts.tv_sec) * 2654435761u ^ static_cast<std::uint32_t>(ts.tv_nsec);
}

// Comment lines for a saved session: what else a replay depends on.
std::string SessionNotes(const Options& options, const std::string& cacheFolder) {
  std::string notes;
  const std::string where = cacheFolder.empty() ? "the current folder" : "\"" + cacheFolder + "\"";
  for (const std::string cache : {"PLASMA.IMG", "MANDEL.IMG"}) {
    const bool there = PathExists(cacheFolder.empty() ? cache : cacheFolder + "/" + cache);
    notes += cache + (there ? " was in " + where + " at the start: replay where the same file is\n"
                            : " was not in " + where + " at the start: replay where it is not\n");
  }
  if (!options.startAt.empty()) notes += "played from " + options.startAt + " (--start-at); the answers are below\n";
  if (options.speedMax && !options.headless) {
    notes += "speed max in a window follows the wall clock: a replay is not exact\n";
  }
  return notes;
}

}  // namespace

int RunProgram(int argc, char** argv, DemoProc demo, DemoProc /*reset: one run per process*/) {
  Options options;
  std::string error;
  if (!ParseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "spindrel: %s\nTry 'spindrel --help' for more information.\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", VersionLine());
    return 0;
  }
  for (const SnapshotRequest& s : options.snapshots) {
    if (!FolderWritable(ParentOf(s.path), error)) {
      std::fprintf(stderr, "spindrel: cannot write snapshot \"%s\": %s\n", s.path.c_str(), error.c_str());
      return 2;
    }
  }
  if (!options.frameHashes.empty() && !FolderWritable(ParentOf(options.frameHashes), error)) {
    std::fprintf(stderr, "spindrel: cannot write frame hashes \"%s\": %s\n", options.frameHashes.c_str(),
                 error.c_str());
    return 2;
  }
  if (!options.record.empty()) {
    if (!CheckRecordTarget(options.record, error)) {
      std::fprintf(stderr, "spindrel: cannot record to \"%s\": %s\n", options.record.c_str(), error.c_str());
      return 2;
    }
  }
  if (!options.saveKeys.empty()) {
    if (!options.seed) options.seed = SeedFromClock();  // named in the file
    if (!FolderWritable(ParentOf(options.saveKeys), error)) {
      std::fprintf(stderr, "spindrel: cannot save keys to \"%s\": %s\n", options.saveKeys.c_str(), error.c_str());
      return 2;
    }
  }
  std::string cacheFolder;
  if (!options.cacheDir.empty()) {
    std::string warning;
    if (!ResolveCacheFolder(options.cacheDir, cacheFolder, warning, error)) {
      std::fprintf(stderr, "spindrel: %s\n", error.c_str());
      return 1;
    }
    if (!warning.empty()) std::fprintf(stderr, "spindrel: %s\n", warning.c_str());
  }
  Font8x16 font{};
  if (!LoadSystemFont(options.fontPath, font, error)) {
    std::fprintf(stderr, "spindrel: %s\n", error.c_str());
    return 1;
  }

  std::unique_ptr<HostPort> display;
  if (options.headless) {
    display = std::make_unique<HeadlessHost>();
  } else if (options.terminal) {
    display = MakeTerminalHost(options, error);
    if (!display) {
      std::fprintf(stderr, "spindrel: %s\n", error.c_str());
      return 1;
    }
  } else {
    display = MakeWindowHost(options, error);
    if (!display) {
      std::fprintf(stderr, "spindrel: %s\n", error.c_str());
      return 1;
    }
  }

  Director director(*display, options, options.trace ? stderr : nullptr);
  if (!options.saveKeys.empty() &&
      !director.SaveKeys(options.saveKeys, *options.seed, SessionNotes(options, cacheFolder), error)) {
    std::fprintf(stderr, "spindrel: cannot save keys to \"%s\": %s\n", options.saveKeys.c_str(), error.c_str());
    return 2;
  }
  // Each ends the run at the next sync point the way a quit does, so that a
  // recording is completed and the files are whole: SIGHUP (the terminal
  // went away; the terminal host takes it itself, to wake as it puts the
  // terminal back) and SIGPIPE (standard output or error was closed: the
  // trace or a message had no reader) as SIGINT and SIGTERM. A file-size
  // limit (ulimit -f) makes a write fail, as a full disk does, not a core.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  if (!options.terminal) std::signal(SIGHUP, OnSignal);
  std::signal(SIGPIPE, OnSignal);
  std::signal(SIGXFSZ, SIG_IGN);
  SessionSetup setup;
  setup.font = &font;
  setup.fileFolder = cacheFolder;
  std::uint64_t refreshes = 0;
  setup.atEnd = [&refreshes](const Machine& machine) { refreshes = machine.refreshCount(); };
  const int code = PlaySession(director, *display, options, setup, demo);
  display.reset();  // the window closes (the terminal is put back) before the process ends
  if (options.stats) {
    // One line, so that a user or a check sees what the run came to.
    const std::string frames = std::to_string(director.recorder().framesWritten()) + " frames written";
    if (options.headless || options.terminal) {
      std::fprintf(stderr, "spindrel: %llu refreshes computed, %s\n", static_cast<unsigned long long>(refreshes),
                   frames.c_str());
    } else {
      std::fprintf(stderr, "spindrel: %s%s\n", WindowStats().c_str(),
                   options.record.empty() ? "" : (", " + frames).c_str());
    }
  }
  return code;
}

}  // namespace spindrel::app
