// The line toy under a storm of keys: every code the keyboard can give, at
// random moments, hundreds of thousands of them over an hour of virtual time.
// The toy must keep drawing, keep its palette and the adapter's in step, and
// still end on its quit keys (or the whole program on Ctrl-Break).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/keys.h"
#include "core/lines.h"
#include "core/machine.h"
#include "core/platform.h"
#include "core/vga.h"
#include "host/headless/headless_host.h"
#include "scenes/linetoy/line_toy.h"
#include "tests/support/linetoy_timed_keys.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

constexpr Nanos kSecond = kNanosPerSecond;
constexpr Nanos kMilli = kNanosPerMilli;

bool IsToyQuitKey(KeyStroke k) {
  return k.ch == kEsc || k.ch == kCtrlQ || k.ch == kCtrlX ||
         (k.ch == 0 && (k.scan == kScanAltQ || k.scan == kScanAltX));
}

// Every code the keyboard can give, but the toy's quit keys: each character
// code 1..255 (with the scan code of a key that types it), and 0 followed by
// each scan code 0..255.
std::vector<KeyStroke> EveryNonQuitCode() {
  std::vector<KeyStroke> codes;
  for (int ch = 1; ch < 256; ++ch) {
    const KeyStroke k{static_cast<std::uint8_t>(ch), LetterScanCode(static_cast<char>(ch))};
    if (!IsToyQuitKey(k)) codes.push_back(k);
  }
  for (int scan = 0; scan < 256; ++scan) {
    const KeyStroke k{0, static_cast<std::uint8_t>(scan)};
    if (!IsToyQuitKey(k)) codes.push_back(k);
  }
  return codes;
}

// Presses every code once, then random codes at random moments (0..10 ms
// apart, but for the last 5 s of every minute) until `stormEnd`; then the
// final key, pressed again every
// millisecond until the buffer takes it (the storm may have filled it).
// Looks at the toy once a minute; ends the run 2 s after the final key.
class StormHost : public HeadlessHost {
 public:
  struct Final {
    bool isBreak = false;
    KeyStroke key{};
  };

  StormHost(std::uint32_t seed, Nanos stormEnd, Final final)
      : rng_(seed), codes_(EveryNonQuitCode()), stormEnd_(stormEnd), final_(final) {}

  Nanos NextWakeup() const override { return std::min(next_, nextLook_); }
  void Wakeup(Machine& machine, Nanos now) override {
    if (now >= nextLook_) {
      lineCounts.push_back(ToyLineCount);
      nextLook_ += 60 * kSecond;
    }
    if (now < next_) return;
    if (finalTakenAt) {
      machine.RequestExit(kStuck);  // the toy went on after its final key
      next_ = kNever;
      return;
    }
    if (next_ < stormEnd_) {
      // Every key due by now, as a typist would have pressed them while the
      // toy was busy (a screen clear takes 16 ms).
      while (next_ <= now && next_ < stormEnd_) {
        const KeyStroke k = swept_ < codes_.size()
                                ? codes_[swept_++]
                                : codes_[std::uniform_int_distribution<std::size_t>(0, codes_.size() - 1)(rng_)];
        ++pressed;
        if (machine.keyboard().Press(k)) ++taken;
        next_ += std::uniform_int_distribution<Nanos>(0, 10 * kMilli)(rng_);
        // The last 5 s of every minute are quiet: the line runs on its own.
        const Nanos inMinute = next_ % (60 * kSecond);
        if (inMinute >= 55 * kSecond) next_ += 60 * kSecond - inMinute;
      }
      if (next_ < stormEnd_) return;
      next_ = std::max(next_, now);
      return;
    }
    if (final_.isBreak) {
      machine.keyboard().Break();
      finalTakenAt = now;
    } else if (machine.keyboard().Press(final_.key)) {
      finalTakenAt = now;
    }
    next_ = finalTakenAt ? now + 2 * kSecond : now + kMilli;
  }

  static constexpr int kStuck = 124;
  std::uint64_t pressed = 0;
  std::uint64_t taken = 0;
  std::optional<Nanos> finalTakenAt;
  std::vector<std::uint32_t> lineCounts;  // ToyLineCount once a minute

 private:
  std::mt19937 rng_;
  std::vector<KeyStroke> codes_;
  std::size_t swept_ = 0;
  Nanos stormEnd_;
  Final final_;
  Nanos next_ = 0;
  Nanos nextLook_ = 60 * kSecond;
};

struct StormPc {
  StormHost host;
  Machine pc{host};
  StormPc(std::uint32_t seed, Nanos stormEnd, StormHost::Final final) : host(seed, stormEnd, final) {
    FreshStart(pc, seed);
  }
};

// The adapter shows what the toy's palette holds (the low 6 bits of each
// channel), whatever presets the storm chose.
void ExpectDacShowsMasterPalette(const Machine& pc) {
  for (std::size_t i = 0; i < MasterPalette.size(); ++i) {
    ASSERT_EQ(pc.dac()[i], MasterPalette[i] & 63) << "palette byte " << i;
  }
}

TEST(SoakLineToy, AnHourOfEveryKeyCodeThenEsc) {
  const Nanos hour = 3600 * kSecond;
  StormPc t(7, hour, StormHost::Final{false, KeyStroke{kEsc, 1}});
  const std::optional<int> code = ExitCodeOf(PlayLineToy);
  EXPECT_EQ(code, std::nullopt) << "the toy returns on Esc, it does not end the program";
  ASSERT_TRUE(t.host.finalTakenAt.has_value());
  EXPECT_GE(t.pc.Now(), hour);
  EXPECT_LT(t.pc.Now() - *t.host.finalTakenAt, 2 * kSecond) << "Esc ends the toy once the keys before it are read";
  EXPECT_EQ(ToyQuit, 1);
  EXPECT_EQ(PlotProc, &PlotIncrement);
  EXPECT_EQ(t.pc.mode(), VideoMode::kMode13h);
  EXPECT_GE(t.host.pressed, 500'000u);
  EXPECT_GE(t.host.taken, 300'000u) << "the toy reads the keys as they come";
  // The toy kept drawing all hour: lines in every minute.
  ASSERT_EQ(t.host.lineCounts.size(), 60u);
  for (std::size_t m = 1; m < t.host.lineCounts.size(); ++m) {
    EXPECT_GT(t.host.lineCounts[m], t.host.lineCounts[m - 1] + 1000) << "minute " << m;
  }
  ExpectDacShowsMasterPalette(t.pc);
}

struct FinalCase {
  const char* name;
  StormHost::Final final;
  std::optional<int> exitCode;  // nullopt: the toy returns
};

void PrintTo(const FinalCase& c, std::ostream* os) { *os << c.name; }

class SoakLineToyEnd : public ::testing::TestWithParam<FinalCase> {};

TEST_P(SoakLineToyEnd, AfterAStormTheQuitKeysStillEndIt) {
  const Nanos stormEnd = 30 * kSecond;
  StormPc t(11, stormEnd, GetParam().final);
  const std::optional<int> code = ExitCodeOf(PlayLineToy);
  EXPECT_EQ(code, GetParam().exitCode);
  ASSERT_TRUE(t.host.finalTakenAt.has_value());
  EXPECT_GE(t.pc.Now(), stormEnd);
  EXPECT_LT(t.pc.Now() - *t.host.finalTakenAt, 2 * kSecond);
  EXPECT_GE(t.host.pressed, 4'000u);
  ExpectDacShowsMasterPalette(t.pc);
}

INSTANTIATE_TEST_SUITE_P(Keys, SoakLineToyEnd,
                         ::testing::Values(FinalCase{"Esc", {false, {kEsc, 1}}, std::nullopt},
                                           FinalCase{"CtrlQ", {false, {kCtrlQ, 16}}, std::nullopt},
                                           FinalCase{"CtrlX", {false, {kCtrlX, 45}}, std::nullopt},
                                           FinalCase{"AltQ", {false, {0, kScanAltQ}}, std::nullopt},
                                           FinalCase{"AltX", {false, {0, kScanAltX}}, std::nullopt},
                                           FinalCase{"CtrlBreak", {true, {}}, 255}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace spindrel::testing
