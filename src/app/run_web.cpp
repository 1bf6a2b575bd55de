// The program's entry in a web browser. The page passes its URL parameters
// as a command line (see web/page.js); the demo runs as it does natively, on
// the browser host, with its cache files in the browser's storage (a folder
// the page keeps in IndexedDB) and the trace in the browser's console.
//
// The page may run the program again in the same page ("Play again", a scene
// chosen from its menu): main is called anew once the last run returned, so
// each run starts from the program's state at start (`reset`), a
// fresh machine and a fresh host, with the cache files as the last run left
// them.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "app/build_info.h"
#include "app/cli/options.h"
#include "app/director.h"
#include "app/files/builtin_font.h"
#include "app/files/console_font.h"
#include "app/run.h"
#include "app/session.h"
#include "core/machine.h"
#include "host/web/web_host.h"

EM_JS(void, PageEnded, (int code), { Module.page.ended(code); });

// The version line, for the page's script interface.
extern "C" EMSCRIPTEN_KEEPALIVE const char* spindrel_version() { return spindrel::app::VersionLine(); }

namespace spindrel::app {
namespace {

// The folder of the cache files. The page makes it before the program
// starts: kept in the browser's storage (IndexedDB) when there is any, in
// the page's memory for this visit otherwise.
constexpr const char* kFilesFolder = "/spindrel";

// The host of the last run: it outlives its run, since the page reads the
// last picture from it, and goes when the next run starts.
std::unique_ptr<web::WebHost> g_display;

}  // namespace

int RunProgram(int argc, char** argv, DemoProc demo, DemoProc reset) {
  g_display.reset();
  if (reset != nullptr) reset();
  Options options;
  std::string error;
  if (!ParseCommandLine(argc, argv, options, error, CommandLine::kPage)) {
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

  g_display = std::make_unique<web::WebHost>(options.headless);
  web::WebHost* display = g_display.get();
  Director director(*display, options, stderr);
  SessionSetup setup;
  setup.font = &font;
  setup.atEnd = [display](const Machine& machine) { display->Ended(machine); };
  const int code = PlaySession(director, *display, options, setup, demo);
  PageEnded(code);
  return code;
}

}  // namespace spindrel::app
