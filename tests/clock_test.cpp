#include <gtest/gtest.h>

#include "core/platform.h"
#include "core/vga.h"
#include "tests/support/scripted_host.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

// Keys that arrive during a Delay do not cut it short; all three stay queued, and Delay(0) adds no
// time.
TEST(Clock, DelayTakesExactlyItsTimeWhateverKeysArrive) {
  ScriptedHost host;
  for (const Nanos at : {100 * kNanosPerMilli, 200 * kNanosPerMilli, 999 * kNanosPerMilli}) {
    host.PressAt(at, KeyStroke{'a', 30});
  }
  Machine pc(host);
  const Nanos start = pc.Now();
  Delay(1000);
  EXPECT_EQ(pc.Now() - start, kNanosPerSecond);
  EXPECT_EQ(pc.keyboard().size(), 3) << "keys typed meanwhile stay waiting";
  Delay(0);
  EXPECT_EQ(pc.Now() - start, kNanosPerSecond);
}

// The refresh that the last WaitRetrace ended in, as the machine counts it.
std::uint64_t RefreshOfLastWait(Machine& pc) { return pc.refreshCount(); }

TEST(Clock, TwoRetraceWaitsSeparatedByAnUploadEndInDifferentRefreshes) {
  TestPc t;
  t.pc.WaitRetrace();
  const auto first = RefreshOfLastWait(t.pc);
  UploadPalette();  // index, wait (already in retrace), 768 bytes
  // The upload runs during the current retrace, so the next wait must last until the following
  // refresh.
  EXPECT_EQ(RefreshOfLastWait(t.pc), first) << "an upload during a retrace starts at once";
  t.pc.WaitRetrace();
  EXPECT_EQ(RefreshOfLastWait(t.pc), first + 1);
}

TEST(Clock, TwoRetraceWaitsSeparatedByAMillisecondEndInDifferentRefreshes) {
  TestPc t;
  t.pc.WaitRetrace();
  const auto first = t.pc.refreshCount();
  Delay(1);
  t.pc.WaitRetrace();
  EXPECT_EQ(t.pc.refreshCount(), first + 1);
  // The millisecond carries the clock past the retrace, so the second wait ends exactly at the
  // next rise.
  EXPECT_EQ(t.pc.Now(), Machine::RefreshTime(first)) << "the wait ends as the flag rises";
}

TEST(Clock, ARetraceWaitWithNothingBetweenEndsInTheSameRefresh) {
  TestPc t;
  t.pc.WaitRetrace();
  const auto first = t.pc.refreshCount();
  t.pc.WaitRetrace();
  EXPECT_EQ(t.pc.refreshCount(), first);
}

TEST(Clock, RefreshesAt70HzAndTicksAt18Point2Hz) {
  TestPc t;
  const std::uint32_t ticks0 = t.pc.biosTicks();
  Delay(10000);
  EXPECT_EQ(t.pc.biosTicks() - ticks0, 182u);  // 10 s * 1193182 / 65536 = 182.06
  EXPECT_EQ(t.host.frames(), 701u);            // refreshes at 0 .. 9.99 s: 70.086 Hz
}

TEST(Clock, CountedWorkBecomesTimeAtTheSpeedSetting) {
  // Each case costs 10000 pixel writes, 1 µs each at kSpeed486 (10 ms in all), 2.5 µs at kSpeed386
  // and 0.25 µs at kSpeedPentium. Sync turns the counted work into clock time.
  for (auto [speed, expected] :
       {std::pair<std::int64_t, Nanos>{kSpeed486, 10'000'000}, {kSpeed386, 25'000'000}, {kSpeedPentium, 2'500'000}}) {
    HeadlessHost host;
    Machine pc(host, speed);
    for (int i = 0; i < 10000; ++i) PutPixel(0, 0, 1);
    pc.Sync();
    EXPECT_EQ(pc.Now(), expected) << speed;
  }
}

int CountTicks = 0;
TickHandler Previous = nullptr;
// Calling the previous routine first keeps the BIOS tick count running alongside this one.
void CountingTick() {
  ChainTick(Previous);
  ++CountTicks;
}

TEST(TimerTick, AnAttachedRoutineRunsOnEveryTickAndChainsToTheBios) {
  TestPc t;
  CountTicks = 0;
  Previous = GetTickHandler();
  SetTickHandler(&CountingTick);
  const auto bios0 = t.pc.biosTicks();
  Delay(1000);
  // At 18.2 Hz, one second holds 18 whole ticks.
  EXPECT_EQ(CountTicks, 18);
  EXPECT_EQ(t.pc.biosTicks() - bios0, 18u) << "the time of day keeps running";
  t.pc.Shutdown();
  // Shutdown puts the BIOS handler back, whatever routine was attached.
  EXPECT_EQ(GetTickHandler(), &Machine::BiosTickHandler) << "the end of the program detaches it";
}

int Nested = 0;
int MaxNested = 0;
int Runs = 0;
void SlowFirstTick() {
  ++Nested;
  MaxNested = std::max(MaxNested, Nested);
  // 100 ms spans more than one tick period of about 55 ms, so a tick falls due while this run is
  // still inside it.
  if (Runs++ == 0) Delay(100);  // the first run lasts past the next tick
  --Nested;
}

TEST(TimerTick, TheRoutineIsNeverReenteredAndAHeldTickFollowsItsReturn) {
  TestPc t;
  MaxNested = 0;
  Runs = 0;
  SetTickHandler(&SlowFirstTick);
  Delay(1000);
  // A depth of 1 shows the due tick waited for the return instead of nesting.
  EXPECT_EQ(MaxNested, 1);
  EXPECT_EQ(Runs, 18) << "the tick held during the slow run is delivered, not lost";
  t.pc.Shutdown();
}

}  // namespace
}  // namespace spindrel::testing
