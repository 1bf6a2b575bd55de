// How late this machine lets a program run when it asks to: the window's
// pattern without the window. Each round waits 12 ms, then either sleeps
// 1.5 ms (poll for whole milliseconds, nanosleep for the rest, as the window
// does) and counts how late it woke, or keeps the processor busy for 1.5 ms
// and counts the longest gap between two readings of the clock (time the
// program was not running at all, which no way of waiting avoids).
//
// usage: spindrel_wake_jitter sleep|spin [ROUNDS, default 9000]
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sleeps until `target`, as the window does before a picture is due.
void SleepUntil(double target) {
  for (;;) {
    const double left = target - NowMs();
    if (left <= 0) return;
    if (left >= 1) {
      poll(nullptr, 0, static_cast<int>(left));
    } else {
      const timespec rest{0, static_cast<long>(left * 1e6)};
      nanosleep(&rest, nullptr);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (std::strcmp(argv[1], "sleep") != 0 && std::strcmp(argv[1], "spin") != 0)) {
    std::fprintf(stderr, "usage: spindrel_wake_jitter sleep|spin [ROUNDS]\n");
    return 2;
  }
  const bool spin = std::strcmp(argv[1], "spin") == 0;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 9000;
  int over1 = 0;
  int over2 = 0;
  double worst = 0;
  for (int i = 0; i < rounds; ++i) {
    const double start = NowMs();
    const double target = start + 1.5;
    double late = 0;
    if (spin) {
      double prev = start;
      for (double t = start; t < target; t = NowMs()) {
        late = std::max(late, t - prev);
        prev = t;
      }
    } else {
      SleepUntil(target);
      late = NowMs() - target;
    }
    worst = std::max(worst, late);
    over1 += late > 1 ? 1 : 0;
    over2 += late > 2 ? 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
  }
  std::printf("%s: %d rounds, %s more than 1 ms: %d, more than 2 ms: %d, worst %.3f ms\n", spin ? "spin" : "sleep",
              rounds, spin ? "not running for" : "woke late by", over1, over2, worst);
  return 0;
}
