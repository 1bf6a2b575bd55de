// The window for real: the program runs under Xvfb, xdotool types on its
// window with real key presses, and the test reads the window back from the
// X server.
//
// These tests wait for another process (the X server, the program, the
// screenshot tools) and so poll files and pictures with a time limit; the
// pictures and key codes they check do not depend on timing. They skip when
// Xvfb or xdotool are missing (the Debian packages xvfb and xdotool).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/shell.h"

#if SPINDREL_HAS_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "host/sdl/x11_error_guard.h"
#endif
#if SPINDREL_HAS_WINDOW
#include "host/sdl/gpu_probe.h"
#endif

namespace spindrel::testing {
namespace {

namespace fs = std::filesystem;

bool HaveTool(const std::string& name) {
  int status = 0;
  Sh("command -v " + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlue{0, 0, 170};
constexpr Rgb kRed{170, 0, 0};
constexpr Rgb kGreen{0, 170, 0};
constexpr Rgb kYellow{255, 255, 85};

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  Rgb at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h || rgb.size() < static_cast<std::size_t>(w) * h * 3) return {-1, -1, -1};
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

#if SPINDREL_HAS_X11
// Reads a window's picture from the X server (a 24-bit TrueColor screen).
// Errors (the window gone, not viewable) leave the picture empty instead of
// ending the test process.
bool ReadWindow(const std::string& display, const std::string& windowId, Image& img) {
  img = Image{};
  const ::Window window = std::strtoul(windowId.c_str(), nullptr, 10);
  Display* dpy = XOpenDisplay(display.c_str());
  if (dpy == nullptr || window == 0) {
    if (dpy != nullptr) XCloseDisplay(dpy);
    return false;
  }
  const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XWindowAttributes attrs{};
  XImage* x = nullptr;
  if (XGetWindowAttributes(dpy, window, &attrs) != 0 && attrs.map_state == IsViewable) {
    x = XGetImage(dpy, window, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  }
  if (x != nullptr && x->red_mask == 0xFF0000 && x->green_mask == 0xFF00 && x->blue_mask == 0xFF) {
    img.w = x->width;
    img.h = x->height;
    img.rgb.resize(static_cast<std::size_t>(img.w) * img.h * 3);
    for (int y = 0; y < img.h; ++y) {
      for (int xx = 0; xx < img.w; ++xx) {
        const unsigned long p = XGetPixel(x, xx, y);
        unsigned char* out = &img.rgb[(static_cast<std::size_t>(y) * img.w + xx) * 3];
        out[0] = static_cast<unsigned char>(p >> 16);
        out[1] = static_cast<unsigned char>(p >> 8);
        out[2] = static_cast<unsigned char>(p);
      }
    }
  }
  if (x != nullptr) XDestroyImage(x);
  XSync(dpy, False);
  XCloseDisplay(dpy);
  XSetErrorHandler(previous);
  return img.w > 0;
}
#endif

// An X server of our own, a scratch folder, and one program run in it.
class XvfbRun : public ::testing::Test {
 protected:
  void SetUp() override {
#if !SPINDREL_HAS_WINDOW || !SPINDREL_HAS_X11
    GTEST_SKIP() << "built without the window under X11";
#endif
    for (const char* tool : {"Xvfb", "xdotool"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is missing (Debian packages xvfb, xdotool)";
    }
    char tmpl[] = "/tmp/spindrel-xvfb-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // -noreset: by default the server starts over whenever its last client
    // leaves, and closes a connection that is still being set up at that
    // moment; a tool polling for the window (xdotool) could leave just as
    // the program connected, and the program then found no display.
    const std::string pid = Sh("Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>'" + Path("display") +
                               "' >'" + Path("xvfb.log") + "' 2>&1 & echo $!");
    xvfbPid_ = std::atoi(pid.c_str());
    ASSERT_GT(xvfbPid_, 0);
    ASSERT_TRUE(WaitFor([&] { return ReadFileText(dir_ / "display").find('\n') != std::string::npos; }))
        << "Xvfb did not start: " << ReadFileText(dir_ / "xvfb.log");
    display_ = ":" + std::to_string(std::atoi(ReadFileText(dir_ / "display").c_str()));
  }

  void TearDown() override {
    if (programPid_ > 0 && !fs::exists(dir_ / "rc")) {
      kill(programPid_, SIGKILL);
      WaitFor([&] { return fs::exists(dir_ / "rc"); }, 5);
    }
    if (xvfbPid_ > 0) kill(xvfbPid_, SIGTERM);
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The programs' environment: this X server, SDL's own choices. In a
  // sanitizer build, the leak check at exit is left out: it reports blocks
  // that the system's X and D-Bus libraries keep until the process ends.
  std::string Env() const {
    return "env -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER DISPLAY=" + display_ +
           " SDL_VIDEO_X11_XRANDR=0 ASAN_OPTIONS=detect_leaks=0 ";
  }

  // Starts `program args` in the scratch folder; its exit code lands in "rc".
  void Start(const std::string& program, const std::string& args) {
    const std::string pid = Sh("cd '" + dir_.string() + "' || exit 1; (" + Env() + "'" + program + "' " + args +
                               " >out.txt 2>err.txt </dev/null & echo $! >pid; wait $!; echo $? >rc.tmp; mv rc.tmp rc)"
                               " >/dev/null 2>&1 &"
                               " while [ ! -s pid ]; do sleep 0.01; done; cat pid");
    programPid_ = std::atoi(pid.c_str());
    ASSERT_GT(programPid_, 0);
  }

  // Exit code of the program once it has ended; -1 when it did not end.
  int ExitCode(int seconds = 30) {
    if (!WaitFor([&] { return fs::exists(dir_ / "rc"); }, seconds)) return -1;
    return std::atoi(ReadFileText(dir_ / "rc").c_str());
  }

  // Runs one of the X tools against this server; none may hang the test.
  std::string Tool(const std::string& command) {
    int status = 0;
    const std::string out = Sh("timeout 20 " + Env() + command, &status);
    if (status == 124) ADD_FAILURE() << "no answer within 20 s: " << command;
    return out;
  }

  std::string X(const std::string& args) { return Tool("xdotool " + args + " 2>&1"); }

  // The program's window, once it is on screen.
  std::string Window() {
    std::string id;
    WaitFor([&] {
      id = Tool("xdotool search --onlyvisible --name '^Spindrel' 2>/dev/null | head -n 1");
      while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
      return !id.empty() || fs::exists(dir_ / "rc");
    });
    return id;
  }

  // Reads the window back until `good` holds (the picture may still be on
  // its way to the screen); returns the last picture read.
  Image Shot(const std::string& window, const std::function<bool(const Image&)>& good) {
    Image img;
#if SPINDREL_HAS_X11
    WaitFor([&] { return ReadWindow(display_, window, img) && good(img); }, 10);
#endif
    return img;
  }

  void Focus(const std::string& window) {
    X("mousemove --window " + window + " 100 100");
    X("windowfocus --sync " + window);
  }

  fs::path dir_;
  std::string display_;
  int xvfbPid_ = 0;
  int programPid_ = 0;
};

#ifdef SPINDREL_WINDOW_CARD
const char* const kCard = SPINDREL_WINDOW_CARD;
#else
const char* const kCard = "";
#endif

TEST_F(XvfbRun, CardShowsIn43AndRealKeysArriveAsBiosCodes) {
  Start(kCard, "--seed 1 --trace --snapshot exit:keys.txt");
  const std::string win = Window();
  ASSERT_FALSE(win.empty()) << ReadFileText(dir_ / "err.txt");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "card"); }));

  // The first window: 4:3, three times 320 x 240 on a 1280 x 1024 screen.
  const std::string geometry = X("getwindowgeometry " + win);
  EXPECT_NE(geometry.find("Geometry: 960x720"), std::string::npos) << geometry;

  // The card fills it: white frame, four quadrants.
  auto cardFills = [](const Image& i) {
    return i.w == 960 && i.h == 720 && i.at(240, 180) == kBlue && i.at(720, 180) == kRed && i.at(240, 540) == kGreen &&
           i.at(720, 540) == kYellow && i.at(1, 360) == kWhite && i.at(958, 360) == kWhite && i.at(480, 0) == kWhite &&
           i.at(480, 719) == kWhite;
  };
  Image img = Shot(win, cardFills);
  EXPECT_TRUE(cardFills(img)) << img.w << "x" << img.h << " " << img.at(240, 180) << " " << img.at(1, 360);

  // A wide window: the picture stays 4:3, 800 x 600 between black bars.
  X("windowsize --sync " + win + " 1100 600");
  auto nearWhite = [](const Rgb& c) { return c.r >= 200 && c.g >= 200 && c.b >= 200; };
  auto letterboxed = [&](const Image& i) {
    return i.w == 1100 && i.h == 600 && i.at(75, 300) == kBlack && i.at(1025, 300) == kBlack &&
           i.at(146, 300) == kBlack && i.at(953, 300) == kBlack && nearWhite(i.at(151, 300)) &&
           nearWhite(i.at(948, 300)) && i.at(350, 150) == kBlue && i.at(750, 450) == kYellow;
  };
  img = Shot(win, letterboxed);
  EXPECT_TRUE(letterboxed(img)) << img.w << "x" << img.h << " " << img.at(146, 300) << " " << img.at(151, 300) << " "
                                << img.at(948, 300) << " " << img.at(953, 300);

  // A key turns to the text page, white on blue, in the same 4:3 area.
  Focus(win);
  X("key space");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "text"); })) << ReadFileText(dir_ / "err.txt");
  auto textPage = [](const Image& i) {
    return i.w == 1100 && i.h == 600 && i.at(75, 300) == kBlack && i.at(1025, 300) == kBlack &&
           i.at(550, 300) == kBlue && i.at(155, 590) == kBlue && i.at(945, 590) == kBlue;
  };
  img = Shot(win, textPage);
  EXPECT_TRUE(textPage(img)) << img.w << "x" << img.h << " " << img.at(550, 300);

  // Real key presses, by position: characters, Ctrl and Alt forms, function
  // and editing keys. Pause holds the demo and the key that goes on is used
  // up; F12 saves a screenshot; Esc is read last and ends the program.
  X("key --delay 40 a shift+a ctrl+q alt+x F1 Return BackSpace Pause b c F12 shift+F12");
  // Shift+F12 has started a recording; a second one stops it.
  ASSERT_TRUE(WaitFor([&] {
    return ReadFileText(dir_ / "err.txt").find("recording to \"spindrel-001.") != std::string::npos;
  })) << ReadFileText(dir_ / "err.txt");
  X("key --delay 200 shift+F12 Escape");
  EXPECT_EQ(ExitCode(), 0) << ReadFileText(dir_ / "err.txt");
  std::string keys = ReadFileText(dir_ / "keys.txt");
  keys = keys.substr(0, keys.find_last_not_of('\n') + 1);
  EXPECT_EQ(keys, "keys:\n32\n97\n65\n17\n0 45\n0 59\n13\n8\n99\n27");

  const std::string err = ReadFileText(dir_ / "err.txt");
  EXPECT_NE(err.find("spindrel: screenshot saved as spindrel-"), std::string::npos) << err;
  int pngs = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("spindrel-") && name.ends_with(".png")) ++pngs;
  }
  EXPECT_EQ(pngs, 1);
  EXPECT_NE(err.find("spindrel: recorded \"spindrel-001."), std::string::npos) << err;
  const bool mp4 = fs::exists(dir_ / "spindrel-001.mp4");
  EXPECT_TRUE(mp4 || fs::exists(dir_ / "spindrel-001.gif"));
  EXPECT_GT(fs::file_size(dir_ / (mp4 ? "spindrel-001.mp4" : "spindrel-001.gif")), 0u);
  EXPECT_NE(err.find(" exit 0"), std::string::npos) << err;
}

TEST_F(XvfbRun, TermSignalEndsTheWindowCleanly) {
  Start(kCard, "--trace");
  ASSERT_FALSE(Window().empty()) << ReadFileText(dir_ / "err.txt");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "card"); }));
  kill(programPid_, SIGTERM);
  EXPECT_EQ(ExitCode(), 128 + SIGTERM);
  EXPECT_NE(ReadFileText(dir_ / "err.txt").find(" exit 143"), std::string::npos) << ReadFileText(dir_ / "err.txt");
}

// The largest difference of one colour channel between two pictures of the
// same size over rows [top, bottom), and how many pixels differ at all.
struct Difference {
  int largest = 0;
  int pixels = 0;
};

Difference Compare(const Image& a, const Image& b, int top, int bottom) {
  Difference d;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < a.w; ++x) {
      const Rgb p = a.at(x, y), q = b.at(x, y);
      const int worst = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
      d.largest = std::max(d.largest, worst);
      d.pixels += worst > 0 ? 1 : 0;
    }
  }
  return d;
}

// True when the process has OpenGL loaded (Mesa, or any libGL).
bool HasOpenGlLoaded(int pid) {
  const std::string maps = ReadFileText("/proc/" + std::to_string(pid) + "/maps");
  return maps.find("libGL") != std::string::npos || maps.find("_dri.so") != std::string::npos;
}

// The two ways pictures reach the screen show the same picture: SDL's
// renderer (OpenGL; under Xvfb rasterised by Mesa on the processor) and the
// window's own surface, scaled in memory. The surface never loads OpenGL,
// and neither does the automatic choice where there is no graphics card.
// Keys typed on each window reach the program with their BIOS codes.
TEST_F(XvfbRun, SurfaceShowsWhatTheGpuRendererShowsAndKeysArriveOnBoth) {
  struct Shown {
    Image card, text;
    std::string keys;
    bool openGl = false;
  };
  auto run = [&](const std::string& renderer) {
    SCOPED_TRACE("--renderer " + renderer);
    Shown s;
    for (const char* f : {"rc", "pid", "card", "text", "keys.txt"}) fs::remove(dir_ / f);
    Start(kCard, "--renderer " + renderer + " --snapshot exit:keys.txt");
    const std::string win = Window();
    EXPECT_FALSE(win.empty()) << ReadFileText(dir_ / "err.txt");
    if (win.empty()) return s;
    EXPECT_TRUE(WaitFor([&] { return fs::exists(dir_ / "card"); }));
    s.card = Shot(win, [](const Image& i) { return i.w == 960 && i.h == 720 && i.at(720, 180) == kRed; });
    s.openGl = HasOpenGlLoaded(programPid_);
    Focus(win);
    X("key a");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(dir_ / "text"); })) << ReadFileText(dir_ / "err.txt");
    s.text = Shot(win, [](const Image& i) { return i.w == 960 && i.h == 720 && i.at(480, 360) == kBlue; });
    X("key shift+b Escape");
    EXPECT_EQ(ExitCode(), 0) << ReadFileText(dir_ / "err.txt");
    s.keys = ReadFileText(dir_ / "keys.txt");
    s.keys = s.keys.substr(0, s.keys.find_last_not_of('\n') + 1);
    return s;
  };
  const Shown gpu = run("gpu");
  const Shown surface = run("surface");
  const Shown automatic = run("auto");

  for (const Shown* s : {&gpu, &surface, &automatic}) {
    ASSERT_EQ(s->card.w, 960);
    ASSERT_EQ(s->text.w, 960);
    EXPECT_EQ(s->keys, "keys:\n97\n66\n27");
  }
  EXPECT_FALSE(surface.openGl);
  bool graphicsCard = false;
#if SPINDREL_HAS_WINDOW
  graphicsCard = sdl::HasRenderNode();
#endif
  if (!graphicsCard) {
    // auto is the surface here.
    EXPECT_FALSE(automatic.openGl);
    EXPECT_EQ(Compare(surface.card, automatic.card, 0, 720).pixels, 0);
  }

  // The card, 320 x 200 points on 960 x 720 (sharp: 3 x 4 times as large,
  // then smoothly down to 720 rows): the same, but for rounding (a level or
  // two of 255) in the rows where the smooth step blends two points.
  const Difference card = Compare(gpu.card, surface.card, 0, 720);
  EXPECT_LE(card.largest, 3);
  EXPECT_LE(Compare(surface.card, automatic.card, 0, 720).largest, 3);
  // The text page's first two lines ("keys:", "97"); the cursor blinks on
  // the third.
  const Difference text = Compare(gpu.text, surface.text, 0, 56);
  EXPECT_LE(text.largest, 3);
  std::printf("gpu (OpenGL %s) against surface: card %d pixels differ, by at most %d; text %d, by at most %d\n",
              gpu.openGl ? "loaded" : "not loaded", card.pixels, card.largest, text.pixels, text.largest);
}

TEST_F(XvfbRun, TheDemoShowsItsBrickWallAndARealQuitKeyEndsIt) {
  Start(SPINDREL_BINARY, "--seed 1 --trace --stats");
  const std::string win = Window();
  ASSERT_FALSE(win.empty()) << ReadFileText(dir_ / "err.txt");

  // The signature scene's wall, 4:3 in the first 960 x 720 window: mode 13h
  // point (x, y) covers window columns 3x..3x+2 and rows 3.6y..3.6y+3.6. The
  // wall colour (30, 0, 0) shows as (121, 0, 0); the middle row of the top
  // joint is the light grey (60, 60, 60).
  const Rgb wallColour{121, 0, 0};
  auto wall = [&](const Image& i) {
    const Rgb joint = i.at(3 * 150 + 1, static_cast<int>(3.5 * 3.6));
    return i.w == 960 && i.h == 720 && i.at(3 * 300 + 1, static_cast<int>(30 * 3.6)) == wallColour &&
           i.at(3 * 300 + 1, static_cast<int>(100 * 3.6 - 20)) == wallColour && joint.r > 200 && joint.r == joint.g &&
           joint.g == joint.b;
  };
  const Image img = Shot(win, wall);
  EXPECT_TRUE(wall(img)) << img.w << "x" << img.h << " " << img.at(3 * 300 + 1, static_cast<int>(30 * 3.6)) << " "
                         << img.at(3 * 150 + 1, static_cast<int>(3.5 * 3.6));

  // Esc, typed on the window, ends the program at the end of the stroke
  // being lettered, with exit code 0.
  Focus(win);
  X("key Escape");
  EXPECT_EQ(ExitCode(), 0) << ReadFileText(dir_ / "err.txt");
  const std::string err = ReadFileText(dir_ / "err.txt");
  EXPECT_NE(err.find("scene signature"), std::string::npos) << err;
  EXPECT_EQ(err.find("scene title"), std::string::npos) << err;
  EXPECT_NE(err.find(" exit 0"), std::string::npos) << err;
  // --stats: the window's counts, the last line. How many were late is a
  // figure of the machine's load, not a property of the program.
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(err, m, std::regex("\nspindrel: ([0-9]+) pictures shown, ([0-9]+) late, ([0-9]+) dropped\n$")))
      << err;
  EXPECT_GT(std::stoi(m[1]), 0);
  EXPECT_LE(std::stoi(m[2]), std::stoi(m[1]));
}

// A headless replay of a saved session in a fresh folder (the window's run
// made the cache files in its own): its trace and exit snapshot.
struct Replay {
  int exitCode = -1;
  std::vector<std::string> trace;
  std::string exitPicture;
};

Replay ReplayHeadless(const fs::path& keys, const std::string& seed) {
  char tmpl[] = "/tmp/spindrel-replay-XXXXXX";
  Replay r;
  if (mkdtemp(tmpl) == nullptr) return r;
  const fs::path dir = tmpl;
  fs::copy_file(keys, dir / "k.keys");
  int status = 0;
  const std::string err = Sh("cd '" + dir.string() + "' && '" SPINDREL_BINARY "' --headless --seed " + seed +
                                 " --trace --keys k.keys --snapshot exit:end.png 2>&1 >/dev/null",
                             &status);
  r.exitCode = status;
  r.trace = TraceLines(err);
  r.exitPicture = ReadFileText(dir / "end.png");
  fs::remove_all(dir);
  return r;
}

// A session played on the window from the introduction page: the scenes
// before it are passed over unshown (the first picture the window shows is
// the page), text typed on the page, keys in the toy, Esc to the credits,
// which end the program. The saved keys replayed headless give the same
// trace, times included, and the same picture at the end.
TEST_F(XvfbRun, ATypedSessionSavedWithItsKeysReplaysHeadlessExactly) {
  Start(SPINDREL_BINARY, "--seed 7 --trace --start-at intro --save-keys session.keys --snapshot exit:end.png");
  const std::string win = Window();
  ASSERT_FALSE(win.empty()) << ReadFileText(dir_ / "err.txt");

  // The first picture on the window is the page: text colours only, never
  // the red of the signature's wall or another scene's colours.
  auto shown = [](const Image& i) {
    for (std::size_t p = 0; p + 2 < i.rgb.size(); p += 3) {
      if (i.rgb[p] != 0 || i.rgb[p + 1] != 0 || i.rgb[p + 2] != 0) return true;
    }
    return false;
  };
  const Image first = Shot(win, shown);
  ASSERT_TRUE(shown(first)) << "nothing shown";
  int coloured = 0;
  for (std::size_t p = 0; p + 2 < first.rgb.size(); p += 3) {
    if (first.rgb[p] != first.rgb[p + 1] || first.rgb[p + 1] != first.rgb[p + 2]) ++coloured;
  }
  EXPECT_EQ(coloured, 0) << "the page is grey on black";
  EXPECT_NE(X("getwindowname " + win).find("Spindrel - intro"), std::string::npos) << X("getwindowname " + win);

  Focus(win);
  X("type --delay 60 hello");
  X("key --delay 80 BackSpace Return");
  ASSERT_TRUE(WaitFor([&] { return X("getwindowname " + win).find("Spindrel - toy") != std::string::npos; }))
      << X("getwindowname " + win);
  X("key --delay 150 F2 F8 a F6 F9");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  X("key Escape");
  EXPECT_EQ(ExitCode(60), 0) << ReadFileText(dir_ / "err.txt");

  const std::string saved = ReadFileText(dir_ / "session.keys");
  for (const char* line : {"s h\n", "s Backspace\n", "s Enter\n", "s F2\n", "s F8\n", "s a\n", "s Esc\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
  }
  const std::vector<std::string> windowTrace = TraceLines(ReadFileText(dir_ / "err.txt"));
  ASSERT_FALSE(windowTrace.empty());
  EXPECT_TRUE(windowTrace.back().ends_with(" exit 0")) << windowTrace.back();
  const Replay replay = ReplayHeadless(dir_ / "session.keys", "7");
  EXPECT_EQ(replay.exitCode, 0);
  EXPECT_EQ(replay.trace, windowTrace);
  EXPECT_FALSE(replay.exitPicture.empty());
  EXPECT_EQ(replay.exitPicture, ReadFileText(dir_ / "end.png"));
}

// A window session in the toy ended by SIGTERM: its saved keys end with a
// stop line where the signal was noticed, and replay to that moment.
TEST_F(XvfbRun, ASessionEndedBySigtermReplaysToTheSameMoment) {
  Start(SPINDREL_BINARY, "--trace --start-at toy --save-keys session.keys --snapshot exit:end.png");
  const std::string win = Window();
  ASSERT_FALSE(win.empty()) << ReadFileText(dir_ / "err.txt");
  ASSERT_TRUE(WaitFor([&] { return X("getwindowname " + win).find("Spindrel - toy") != std::string::npos; }));
  Focus(win);
  X("key --delay 150 F3 b F7");
  ASSERT_TRUE(WaitFor([&] { return ReadFileText(dir_ / "session.keys").find(" F7\n") != std::string::npos; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(programPid_, SIGTERM);
  EXPECT_EQ(ExitCode(), 128 + SIGTERM);

  const std::string saved = ReadFileText(dir_ / "session.keys");
  ASSERT_TRUE(saved.ends_with(" stop\n")) << saved;
  const auto seedAt = saved.find("# seed ");
  ASSERT_NE(seedAt, std::string::npos) << "a run without --seed names the seed it took";
  const std::string seed = saved.substr(seedAt + 7, saved.find('\n', seedAt) - seedAt - 7);
  std::vector<std::string> windowTrace = TraceLines(ReadFileText(dir_ / "err.txt"));
  ASSERT_FALSE(windowTrace.empty());
  ASSERT_TRUE(windowTrace.back().ends_with(" exit 143")) << windowTrace.back();
  Replay replay = ReplayHeadless(dir_ / "session.keys", seed);
  EXPECT_EQ(replay.exitCode, 0);
  ASSERT_FALSE(replay.trace.empty());
  // The same moments; the replay ends at its stop line with exit code 0.
  windowTrace.back().resize(windowTrace.back().size() - 3);
  replay.trace.back().resize(replay.trace.back().size() - 1);
  EXPECT_EQ(replay.trace, windowTrace);
  EXPECT_EQ(replay.exitPicture, ReadFileText(dir_ / "end.png"));
}

#if SPINDREL_HAS_X11
// What the window's own X connections meet as it closes: a message sent over
// a second connection to a window the first one has just destroyed. With the
// guard installed (as the window does before SDL starts) that message's
// BadWindow passes; any other error still ends the process as Xlib's default
// handler does. Each case runs in a child, whose exit code tells.
struct LateRequest {
  const char* name;
  bool sendEvent;  // otherwise: map the gone window
  int exitCode;
};
void PrintTo(const LateRequest& c, std::ostream* os) { *os << c.name; }

class LateRequests : public XvfbRun, public ::testing::WithParamInterface<LateRequest> {};

TEST_P(LateRequests, OnlyAWakeupToAGoneWindowIsForgiven) {
  const LateRequest c = GetParam();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sdl::GuardAgainstLateWakeupErrors();
    Display* first = XOpenDisplay(display_.c_str());
    Display* second = XOpenDisplay(display_.c_str());
    if (first == nullptr || second == nullptr) _exit(3);
    const ::Window window = XCreateSimpleWindow(first, DefaultRootWindow(first), 0, 0, 64, 64, 0, 0, 0);
    XSync(first, False);
    XDestroyWindow(first, window);
    XSync(first, False);
    if (c.sendEvent) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.format = 8;
      XSendEvent(second, window, False, NoEventMask, &event);
    } else {
      XMapWindow(second, window);
    }
    XCloseDisplay(second);  // reads the server's answers, errors included
    XCloseDisplay(first);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Cases, LateRequests,
                         ::testing::Values(LateRequest{"WakeupMessage", true, 0}, LateRequest{"MapRequest", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

TEST(WindowWithoutDisplay, HintsAtHeadlessAndFails) {
#if !SPINDREL_HAS_WINDOW
  GTEST_SKIP() << "built without the window";
#endif
  char tmpl[] = "/tmp/spindrel-nodisplay-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  int status = 0;
  const std::string err =
      Sh(std::string("cd ") + tmpl +
             " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" SPINDREL_BINARY "' --seed 1 2>&1 >/dev/null",
         &status);
  fs::remove_all(tmpl);
  EXPECT_NE(status, 0);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("--headless"), std::string::npos) << err;
  EXPECT_NE(err.find("--snapshot"), std::string::npos) << err;
}

}  // namespace
}  // namespace spindrel::testing
