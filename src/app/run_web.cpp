// The program's entry in a web browser. The page passes its URL parameters
// as a command line (see web/page.js); the demo runs as it does natively, on
// the browser host, with its cache files in the browser's storage (a folder
// the page keeps in IndexedDB) and the trace in the browser's console.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <vector>

#include "app/builtin_font.h"
#include "app/console_font.h"
#include "app/director.h"
#include "app/options.h"
#include "app/run.h"
#include "core/machine.h"
#include "host/web/web_host.h"

EM_JS(void, PageEnded, (int code), { Module.page.ended(code); });

namespace spindrel::app {
namespace {

// The folder of the cache files. The page makes it before the program
// starts: kept in the browser's storage (IndexedDB) when there is any, in
// the page's memory for this visit otherwise.
constexpr const char* kFilesFolder = "/spindrel";

}  // namespace

int RunProgram(int argc, char** argv, DemoProc demo) {
  Options options;
  std::string error;
  if (!ParseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "spindrel: %s\n", error.c_str());
    PageEnded(2);
    return 2;
  }
  Font8x16 font{};
  if (!DecodePsf(std::vector<std::uint8_t>(kBuiltinFont, kBuiltinFont + kBuiltinFontSize), font, error)) {
    std::fprintf(stderr, "spindrel: the built-in font: %s\n", error.c_str());
    PageEnded(1);
    return 1;
  }
  // Emscripten starts with a umask that takes every permission away from a
  // created file (0777), which would leave the cache files unreadable on the
  // next visit; a page has no shell to inherit one from, so it gets the usual.
  ::umask(022);
  if (::chdir(kFilesFolder) != 0) std::fprintf(stderr, "spindrel: cannot use the folder \"%s\"\n", kFilesFolder);

  // The host outlives the program: the page reads the last picture from it.
  auto* display = new web::WebHost(options.headless);
  Director director(*display, options, stderr);
  int code = 0;
  {
    Machine machine(director, options.opsPerSecond);
    machine.romFont = font;
    machine.fixedSeed = options.seed;
    machine.SetFollowWallClock(options.speedMax && display->RealTime());
    try {
      demo();
    } catch (const ProgramExit& e) {
      code = e.code;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "spindrel: internal error: %s\n", e.what());
      code = 70;
    }
    machine.Shutdown();
    code = director.Finish(machine, code);
    display->Ended(machine);
    std::fflush(stdout);
    std::fflush(stderr);
  }
  PageEnded(code);
  return code;
}

}  // namespace spindrel::app
