// Times the window as a person meets it, on an X server (Xvfb):
//  - start-up: from starting the program to its first picture on screen;
//  - key to screen: from a key press (sent through the XTEST extension, as
//    a keyboard would) to the change it makes on screen.
// It runs the test card (tests/window_card: four quadrants in mode 13h; the
// first key turns to a text page; each key then writes its code on a new
// line; Esc ends it) and reads the window back a few pixels at a time. The
// card tells at its end how many pictures its window presented late (more
// than 2 ms after their refresh was due) and how many refreshes it dropped.
//
// usage: spindrel_window_latency CARD_PROGRAM [RUNS] [KEYS_PER_RUN] [CARD_OPTION]...
// with DISPLAY set, in a scratch folder (the card writes its files there);
// the card options (e.g. --renderer gpu) are passed on. Prints one line per
// figure (median, 90th percentile, min, max in milliseconds) and the
// pictures' count.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using FakeKeyEvent = int (*)(Display*, unsigned int, Bool, unsigned long);

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Polls `done` every 0.2 ms for up to `seconds`.
bool PollFor(const std::function<bool()>& done, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// The program's top-level window, by its title.
Window FindWindow(Display* dpy) {
  Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) {
    char* name = nullptr;
    XWindowAttributes a;
    if (XFetchName(dpy, children[i], &name) && name != nullptr) {
      if (std::strncmp(name, "Spindrel", 8) == 0 && XGetWindowAttributes(dpy, children[i], &a) &&
          a.map_state == IsViewable) {
        found = children[i];
      }
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The colour of one window pixel as 0xRRGGBB; -1 when it cannot be read.
long PixelAt(Display* dpy, Window w, int x, int y) {
  XImage* img = XGetImage(dpy, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (img == nullptr) return -1;
  const long p = static_cast<long>(XGetPixel(img, 0, 0) & 0xFFFFFF);
  XDestroyImage(img);
  return p;
}

// The pixels of a rectangle, to tell when it changes.
std::vector<unsigned long> Area(Display* dpy, Window w, int x, int y, int width, int height) {
  std::vector<unsigned long> px;
  XImage* img =
      XGetImage(dpy, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (img == nullptr) return px;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) px.push_back(XGetPixel(img, i, j));
  }
  XDestroyImage(img);
  return px;
}

struct Stats {
  std::vector<double> ms;
  void Print(const char* what) const {
    if (ms.empty()) {
      std::printf("%-28s no samples\n", what);
      return;
    }
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    const auto at = [&](double q) { return s[static_cast<std::size_t>(q * (s.size() - 1) + 0.5)]; };
    std::printf("%-28s median %6.1f ms  p90 %6.1f ms  min %6.1f ms  max %6.1f ms  (%zu samples)\n", what, at(0.5),
                at(0.9), s.front(), s.back(), s.size());
  }
};

constexpr long kBlue = 0x0000AA;  // text page background; the card's top-left quadrant
constexpr long kRed = 0xAA0000;   // the card's top-right quadrant

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CARD_PROGRAM [RUNS] [KEYS_PER_RUN] [CARD_OPTION]...\n", argv[0]);
    return 2;
  }
  const std::string card = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const int keysPerRun = argc > 3 ? std::min(std::atoi(argv[3]), 20) : 10;
  std::vector<char*> cardArgv = {argv[1]};
  for (int i = 4; i < argc; ++i) cardArgv.push_back(argv[i]);
  cardArgv.push_back(nullptr);

  // A window read back while it is being mapped or resized fails; the
  // failed read just counts as "not yet".
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::fprintf(stderr, "cannot open the X display (DISPLAY=%s)\n", std::getenv("DISPLAY"));
    return 1;
  }
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  const auto fakeKey = xtst != nullptr ? reinterpret_cast<FakeKeyEvent>(dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
  if (fakeKey == nullptr) {
    std::fprintf(stderr, "the XTEST library (libXtst.so.6, Debian package libxtst6) is missing\n");
    return 1;
  }
  auto press = [&](KeySym sym) {
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    fakeKey(dpy, code, True, CurrentTime);
    fakeKey(dpy, code, False, CurrentTime);
    XFlush(dpy);
  };

  Stats startup, firstKey, keys;
  long presented = 0, late = 0, dropped = 0;
  int counted = 0;
  for (int run = 0; run < runs; ++run) {
    const auto t0 = Clock::now();
    std::remove("pictures");
    const pid_t pid = fork();
    if (pid == 0) {
      execv(card.c_str(), cardArgv.data());
      _exit(127);
    }
    Window w = 0;
    XWindowAttributes a{};
    // The first picture: the card's red quadrant on screen.
    const bool shown = PollFor(
        [&] {
          // Looked up each time: SDL may replace its first window by another.
          w = FindWindow(dpy);
          if (w == 0 || !XGetWindowAttributes(dpy, w, &a)) return false;
          return PixelAt(dpy, w, 3 * a.width / 4, a.height / 4) == kRed;
        },
        20);
    if (!shown) {
      std::fprintf(stderr, "run %d: the card did not show (window %lx, %dx%d, pixel %06lx)\n", run, w, a.width,
                   a.height, w != 0 ? PixelAt(dpy, w, 3 * a.width / 4, a.height / 4) : -1L);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      continue;
    }
    startup.ms.push_back(MsSince(t0));
    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    XWarpPointer(dpy, None, w, 0, 0, 0, 0, a.width / 2, a.height / 2);
    XSync(dpy, False);
    // The first key lands at a different moment of the display's refresh in
    // each run, spread evenly over a refresh (70.086 Hz) by the golden
    // ratio: a fixed wait put it at the same moment in every run (200 ms
    // after the first picture: just after a refresh, the worst moment), so
    // that the figure was that of one moment, not the median over them.
    const double phase = std::fmod(run * 0.6180339887, 1.0) * 1000.0 / 70.086;
    std::this_thread::sleep_for(std::chrono::microseconds(200'000 + static_cast<long>(phase * 1000)));

    // The first key turns the card into the text page.
    auto k0 = Clock::now();
    press(XK_a);
    if (PollFor([&] { return PixelAt(dpy, w, 3 * a.width / 4, a.height / 4) == kBlue; }, 5)) {
      firstKey.ms.push_back(MsSince(k0));
    }
    // Each further key writes "97" on the next line: watch the cell of its
    // second digit (the cursor blinks in the first).
    const int cellW = a.width / 80, cellH = a.height / 25;
    for (int i = 0; i < keysPerRun; ++i) {
      // Presses land at different moments of the display's refresh.
      std::this_thread::sleep_for(std::chrono::milliseconds(60 + (run * 37 + i * 23) % 70));
      const int row = 2 + i;
      const int x = cellW, y = row * cellH, h = cellH * 3 / 4;
      const auto before = Area(dpy, w, x, y, cellW, h);
      k0 = Clock::now();
      press(XK_a);
      if (PollFor([&] { return Area(dpy, w, x, y, cellW, h) != before; }, 5)) keys.ms.push_back(MsSince(k0));
    }
    press(XK_Escape);
    int status = 0;
    if (!PollFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    // "N presented, N late, N dropped"
    std::ifstream in("pictures");
    long p = 0, l = 0, d = 0;
    std::string word;
    if (in >> p >> word >> l >> word >> d) {
      presented += p;
      late += l;
      dropped += d;
      ++counted;
    }
  }
  startup.Print("start-up to first picture");
  firstKey.Print("key to screen (mode change)");
  keys.Print("key to screen (text line)");
  std::printf("%-28s %ld presented, %ld late (more than 2 ms after due), %ld refreshes dropped (%d of %d runs)\n",
              "pictures", presented, late, dropped, counted, runs);
  XCloseDisplay(dpy);
  return startup.ms.empty() || keys.ms.empty() ? 1 : 0;
}
