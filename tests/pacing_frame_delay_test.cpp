// Handing the machine back late, on a simulated wall clock: a key that
// arrives while the window waits shows in the very next picture, the wait
// before a refresh follows the measured cost of the work, and heavy work
// leaves no wait at all, as without the delay. Pacing stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/pacing/frame_delay.h"
#include "host/pacing/frame_pacer.h"

namespace spindrel::host {
namespace {

constexpr Nanos kMs = kNanosPerMilli;
constexpr Nanos kUs = 1'000;
constexpr Nanos kStart = 5'000 * kMs;  // wall clock at the first refresh

// A window host's loop on a simulated wall clock, as the window runs it: the
// machine computes a refresh for `work` of wall time from the moment it is
// handed back; the host sleeps until the refresh is due, shows it, and sleeps
// again until the delay's wake-up time before handing the machine back.
struct Sim {
  FramePacer pacer;
  FrameDelay delay;
  bool delayed = true;
  Nanos wall = kStart;
  Nanos workStart = 0;  // 0: not yet handed back
  int frames = 0;
  int late = 0;
  std::vector<Nanos> shownAt;  // wall time each refresh was shown
  std::vector<Nanos> wokeAt;   // wall time the work of each refresh began

  // The window starts the work at once when a key arrives while it waits:
  // a key typed this long after the next picture is shown (-1: none).
  Nanos keyAfterPicture = -1;
  bool startAtOnceOnKey = true;
  bool startedAtOnce = false;

  void Refresh(Nanos work) {
    wokeAt.push_back(workStart == 0 ? wall : workStart);
    wall += work;
    if (workStart != 0 && !startedAtOnce) delay.Measured(workStart, wall);
    const Nanos now = frames * kRefreshPeriod;  // close enough to the machine's schedule
    const Nanos due = pacer.Schedule(now, wall);
    wall = std::max(wall, due);
    if (pacer.TakeFrame(due, wall)) {
      shownAt.push_back(wall);
      if (wall - due > 2 * kMs) ++late;
    } else {
      shownAt.push_back(-1);
    }
    ++frames;
    Nanos wake = delayed ? std::max(wall, delay.WakeAt(pacer.WallAt(frames * kRefreshPeriod))) : wall;
    startedAtOnce = false;
    if (keyAfterPicture >= 0 && startAtOnceOnKey && wall + keyAfterPicture < wake) {
      wake = wall + keyAfterPicture;
      startedAtOnce = true;
    }
    keyAfterPicture = -1;
    wall = wake;
    workStart = wake;
  }

  // Wall time from a key arriving at `at` to the picture that shows it: the
  // first refresh whose work began after the key came.
  Nanos KeyToScreen(Nanos at) const {
    for (std::size_t i = 0; i < wokeAt.size(); ++i) {
      if (wokeAt[i] >= at && shownAt[i] >= 0) return shownAt[i] - at;
    }
    return -1;
  }
};

TEST(WindowFrameDelay, WaitsAWholeRefreshUntilTheWorkIsKnown) {
  FrameDelay d;
  EXPECT_EQ(d.Margin(), kRefreshPeriod);
  for (int i = 0; i < FrameDelay::kWarmUp - 1; ++i) d.Measured(0, 100 * kUs);
  EXPECT_EQ(d.Margin(), kRefreshPeriod);
  d.Measured(0, 100 * kUs);
  EXPECT_EQ(d.Margin(), 125 * kUs + FrameDelay::kSafety);
}

TEST(WindowFrameDelay, MarginFollowsTheWorstRecentWork) {
  struct Case {
    const char* name;
    Nanos work;
    Nanos margin;
  };
  const Case cases[] = {
      {"no work", 0, FrameDelay::kSafety},
      {"light work", 400 * kUs, 500 * kUs + FrameDelay::kSafety},
      {"half a refresh", 7 * kMs, 8'750 * kUs + FrameDelay::kSafety},
      {"nearly a refresh: no wait", 12 * kMs, kRefreshPeriod},
      {"more than a refresh", 30 * kMs, kRefreshPeriod},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameDelay d;
    for (int i = 0; i < FrameDelay::kHistory; ++i) d.Measured(kStart, kStart + c.work);
    EXPECT_EQ(d.Margin(), c.margin);
  }
}

TEST(WindowFrameDelay, SlowRefreshesWidenTheMarginForAWhileAndOddOnesDoNot) {
  FrameDelay d;
  for (int i = 0; i < FrameDelay::kHistory; ++i) d.Measured(0, 200 * kUs);
  const Nanos light = d.Margin();
  EXPECT_EQ(light, 250 * kUs + FrameDelay::kSafety);
  // A wake-up delayed now and then is left out...
  for (int i = 0; i < FrameDelay::kOutliers; ++i) d.Measured(0, 6 * kMs);
  EXPECT_EQ(d.Margin(), light);
  // ...one more slow refresh is not.
  d.Measured(0, 6 * kMs);
  EXPECT_EQ(d.Margin(), 7'500 * kUs + FrameDelay::kSafety);
  for (int i = 0; i < FrameDelay::kHistory - FrameDelay::kOutliers - 1; ++i) d.Measured(0, 200 * kUs);
  EXPECT_GT(d.Margin(), light) << "still remembered";
  d.Measured(0, 200 * kUs);
  EXPECT_EQ(d.Margin(), light) << "forgotten after kHistory refreshes";
}

TEST(WindowFrameDelay, AKeyWhileTheWindowWaitsShowsInTheNextPicture) {
  // Light work, as most of the demo and the test card: after the warm-up a
  // key typed any time up to the margin before a refresh is shown by that
  // refresh, so no key waits more than a refresh plus the margin. Without the
  // delay, a key typed just after a picture waits for the one after next.
  for (const bool delayed : {true, false}) {
    SCOPED_TRACE(delayed ? "delayed" : "handed back at once");
    Sim s;
    s.delayed = delayed;
    for (int i = 0; i < 200; ++i) s.Refresh(150 * kUs);
    std::vector<Nanos> latencies;
    for (int i = 100; i < 190; ++i) {
      for (int step = 1; step < 20; ++step)
        latencies.push_back(s.KeyToScreen(s.shownAt[i] + step * kRefreshPeriod / 20));
    }
    std::sort(latencies.begin(), latencies.end());
    const Nanos median = latencies[latencies.size() / 2];
    const Nanos worst = latencies.back();
    const Nanos margin = 150 * kUs + 150 * kUs / 4 + FrameDelay::kSafety;
    if (delayed) {
      EXPECT_EQ(s.delay.Margin(), margin);
      EXPECT_LE(worst, kRefreshPeriod + margin);
      EXPECT_LE(median, kRefreshPeriod / 2 + margin + kRefreshPeriod / 20);
      // Just after a picture: shown by the next one.
      EXPECT_LT(s.KeyToScreen(s.shownAt[150] + 10 * kUs), kRefreshPeriod);
    } else {
      EXPECT_GT(s.KeyToScreen(s.shownAt[150] + 10 * kUs), kRefreshPeriod);
      EXPECT_GT(median, kRefreshPeriod);
    }
    EXPECT_EQ(s.late, 0);
  }
}

TEST(WindowFrameDelay, PacingStaysAsItWas) {
  // Every refresh shown exactly when due, with or without the delay, with
  // work that varies below the margin.
  for (const bool delayed : {true, false}) {
    Sim s;
    s.delayed = delayed;
    for (int i = 0; i < 700; ++i) s.Refresh((i * 37 % 11) * 50 * kUs);
    for (int i = 1; i < 700; ++i) EXPECT_EQ(s.shownAt[i], kStart + i * kRefreshPeriod) << i;
    EXPECT_EQ(s.late, 0);
    EXPECT_EQ(s.pacer.slips(), 0);
  }
}

TEST(WindowFrameDelay, HeavyWorkFallsBackToHandingBackAtOnce) {
  // Work of most of a refresh (the plasma lens on a slow host, --speed max):
  // the machine is handed back as soon as the picture is shown.
  Sim s;
  for (int i = 0; i < 300; ++i) s.Refresh(12 * kMs);
  EXPECT_EQ(s.delay.Margin(), kRefreshPeriod);
  for (int i = 1; i < 300; ++i) EXPECT_EQ(s.wokeAt[i], s.shownAt[i - 1]) << i;
  EXPECT_EQ(s.late, 0);
}

TEST(WindowFrameDelay, WorkThatOutgrowsTheMarginMakesAFewLatePicturesThenTheMarginWidens) {
  Sim s;
  for (int i = 0; i < 100; ++i) s.Refresh(100 * kUs);
  for (int i = 0; i < 100; ++i) s.Refresh(5 * kMs);  // a key starts heavier drawing
  // Late until the heavier work is more than an outlier.
  EXPECT_EQ(s.late, FrameDelay::kOutliers + 1);
  EXPECT_EQ(s.delay.Margin(), 6'250 * kUs + FrameDelay::kSafety);
  EXPECT_EQ(s.pacer.slips(), 0);
}

TEST(WindowFrameDelay, AKeyWhileTheWindowWaitsStartsItsWorkAtOnce) {
  // Light work; then a key, typed 3 ms after a picture, makes its refresh
  // redraw everything (a new video mode: 4 ms of work, far beyond the
  // margin). Started when the key comes, the work is done long before the
  // refresh is due; waiting for the margin instead shows that picture late.
  for (const bool atOnce : {true, false}) {
    SCOPED_TRACE(atOnce ? "at once" : "after the margin");
    Sim s;
    s.startAtOnceOnKey = atOnce;
    for (int i = 0; i < 100; ++i) s.Refresh(150 * kUs);
    const Nanos margin = s.delay.Margin();
    const Nanos picture = s.shownAt.back();
    s.keyAfterPicture = 3 * kMs;
    s.Refresh(150 * kUs);
    s.Refresh(4 * kMs);  // the key's refresh
    for (int i = 0; i < 100; ++i) s.Refresh(150 * kUs);
    const Nanos due = picture + 2 * kRefreshPeriod;  // the refresh after the key
    if (atOnce) {
      EXPECT_EQ(s.wokeAt[101], picture + kRefreshPeriod + 3 * kMs);
      EXPECT_EQ(s.shownAt[101], due);
      EXPECT_EQ(s.late, 0);
      EXPECT_EQ(s.delay.Margin(), margin) << "the key's work does not widen the margin";
    } else {
      EXPECT_GT(s.shownAt[101], due + 2 * kMs);
      EXPECT_EQ(s.late, 1);
    }
    EXPECT_EQ(s.pacer.slips(), 0);
  }
}

}  // namespace
}  // namespace spindrel::host
