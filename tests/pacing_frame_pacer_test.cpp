// Holding the virtual clock to the wall clock, on a simulated wall clock:
// refreshes shown on time, sleeping while ahead, an epoch that slips after a
// stall instead of racing, pauses that do not count.
#include <gtest/gtest.h>

#include "host/pacing/frame_pacer.h"

namespace spindrel::host {
namespace {

constexpr Nanos kMs = kNanosPerMilli;
constexpr Nanos kStart = 5'000 * kMs;  // wall clock at the first refresh

// A window host's loop on a simulated wall clock: each refresh costs `work`
// of wall time to compute, then the host sleeps until the refresh is due.
struct Sim {
  FramePacer pacer;
  Nanos wall = kStart;
  int frames = 0;
  int shown = 0;
  int unslept = 0;  // refreshes after the first that came due without a sleep

  void Refresh(Nanos work) {
    const Nanos now = frames * kRefreshPeriod;  // close enough to the machine's schedule
    wall += work;
    const Nanos due = pacer.Schedule(now, wall);
    if (due > wall) {
      wall = due;
    } else if (frames > 0) {
      ++unslept;
    }
    if (pacer.TakeFrame(due, wall)) ++shown;
    ++frames;
  }
};

TEST(WindowPacer, HoldsVirtualTimeToTheWallClock) {
  Sim s;
  for (int i = 0; i < 700; ++i) s.Refresh(2 * kMs);
  // Ten seconds of refreshes took ten seconds of wall time, every one shown
  // and every one waited for.
  // (The clock starts once the first refresh is computed.)
  EXPECT_EQ(s.wall - kStart, 2 * kMs + 699 * kRefreshPeriod);
  EXPECT_EQ(s.shown, 700);
  EXPECT_EQ(s.unslept, 0);
  EXPECT_EQ(s.pacer.slips(), 0);
}

TEST(WindowPacer, StallSlipsTheEpochInsteadOfRacing) {
  struct Case {
    const char* name;
    Nanos stall;
    int slips;
  };
  const Case cases[] = {
      {"a short hiccup is caught up", 40 * kMs, 0},
      {"a suspended process", 5'000 * kMs, 1},
      {"just past the limit", FramePacer::kSlipAfter + 20 * kMs, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim s;
    for (int i = 0; i < 100; ++i) s.Refresh(kMs);
    s.wall += c.stall;
    for (int i = 0; i < 100; ++i) s.Refresh(kMs);
    EXPECT_EQ(s.pacer.slips(), c.slips);
    // At most a few refreshes run back to back to catch up.
    EXPECT_LE(s.unslept, c.slips == 0 ? c.stall / kRefreshPeriod + 1 : 1);
    // Afterwards the clock is held again: the last refresh was slept for.
    const Nanos before = s.wall;
    s.Refresh(kMs);
    EXPECT_EQ(s.wall - before, kRefreshPeriod);
  }
}

TEST(WindowPacer, SlowHostStillShowsARefreshPerPeriod) {
  // Each refresh takes longer to compute than it lasts: virtual time falls
  // behind and slips, pictures keep coming.
  Sim s;
  for (int i = 0; i < 300; ++i) s.Refresh(kRefreshPeriod * 3 / 2);
  EXPECT_EQ(s.shown, 300);
  EXPECT_GT(s.pacer.slips(), 0);
}

TEST(WindowPacer, LateRefreshesAreDroppedWhenPicturesAreRecent) {
  FramePacer p;
  EXPECT_TRUE(p.TakeFrame(p.Schedule(0, kStart), kStart));
  // The host was held up for 60 ms: the late refresh is still shown, since
  // nothing was shown for longer than a refresh...
  const Nanos wall = kStart + kRefreshPeriod + 60 * kMs;
  const Nanos due1 = p.Schedule(kRefreshPeriod, wall);
  EXPECT_EQ(due1, kStart + kRefreshPeriod);
  EXPECT_TRUE(p.TakeFrame(due1, wall));
  // ...but the refreshes that catch up right behind it are not, until they
  // are less than a refresh late.
  for (int k = 2; k <= 5; ++k) {
    SCOPED_TRACE(k);
    const Nanos at = wall + k * kMs;
    const Nanos due = p.Schedule(k * kRefreshPeriod, at);
    EXPECT_LE(due, at);
    EXPECT_EQ(p.TakeFrame(due, at), at - due <= kRefreshPeriod);
    EXPECT_EQ(k == 5, at - due <= kRefreshPeriod);
  }
}

TEST(WindowPacer, RestartAfterPauseDoesNotCountThePause) {
  FramePacer p;
  p.Schedule(0, kStart);
  p.Schedule(kRefreshPeriod, kStart + kRefreshPeriod);
  // Paused for a minute at the second refresh.
  const Nanos resume = kStart + kRefreshPeriod + 60'000 * kMs;
  p.Restart(kRefreshPeriod, resume);
  EXPECT_EQ(p.Schedule(2 * kRefreshPeriod, resume + kMs), resume + kRefreshPeriod);
  EXPECT_EQ(p.slips(), 0);
}

TEST(WindowPacer, FollowedWallClockStopsShortAfterAStall) {
  FramePacer p;
  EXPECT_EQ(p.VirtualAt(kStart), 0);  // not started
  p.Schedule(0, kStart);
  EXPECT_EQ(p.VirtualAt(kStart + 5 * kMs), 5 * kMs);
  p.Schedule(kRefreshPeriod, kStart + kRefreshPeriod);
  // Ten seconds later the machine is let on by at most two refreshes: it
  // meets the next one, which slips the epoch.
  const Nanos late = kStart + 10'000 * kMs;
  EXPECT_EQ(p.VirtualAt(late), 3 * kRefreshPeriod);
  const Nanos due = p.Schedule(2 * kRefreshPeriod, late);
  EXPECT_EQ(due, late);
  EXPECT_EQ(p.slips(), 1);
  EXPECT_EQ(p.VirtualAt(late + kMs), 2 * kRefreshPeriod + kMs);
}

}  // namespace
}  // namespace spindrel::host
