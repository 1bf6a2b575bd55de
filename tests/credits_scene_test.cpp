// The credits scene: band colours left by the wipes, the colour walk, where a
// key ends the scene, and the black screen it leaves.
#include "scenes/credits/credits_scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/files/console_font.h"
#include "core/keys.h"
#include "core/platform.h"
#include "core/vga.h"
#include "host/headless/headless_host.h"
#include "scenes/credits/rom_font.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

using Rgb = std::array<std::uint8_t, 3>;
constexpr Rgb kBlack{0, 0, 0};

Rgb DacEntry(const Machine& m, int i) { return {m.dac()[i * 3], m.dac()[i * 3 + 1], m.dac()[i * 3 + 2]}; }

// A headless host that records what each display refresh shows of colour 255
// and types Esc at the first refresh at which `pressWhen` holds.
class KeyHost : public HostPort {
 public:
  std::function<bool(const Machine&, const KeyHost&)> pressWhen;
  std::function<void(const Machine&)> watch;  // looks at every refresh
  std::vector<Rgb> lettering;                 // entry 255 at each refresh
  int walkFrames = 0;                         // refreshes that showed entry 255 coloured
  Nanos pressedAt = -1;

  void Refresh(Machine& m, Nanos now) override {
    inner_.Refresh(m, now);
    lettering.push_back(DacEntry(m, 255));
    if (lettering.back() != kBlack) ++walkFrames;
    if (watch) watch(m);
    if (pressedAt < 0 && pressWhen && pressWhen(m, *this)) {
      m.keyboard().Press(27, 1);
      pressedAt = now;
    }
  }

 private:
  HeadlessHost inner_;
};

// A virtual PC in mode 13h, as the line toy leaves it, with the system's
// character set.
struct CreditsPc {
  KeyHost host;
  Machine pc{host};
  CreditsPc() {
    FreshStart(pc);
    std::string error;
    EXPECT_TRUE(app::LoadSystemFont("", pc.romFont, error)) << error;
    SetMode13h();
  }
  std::uint8_t At(int x, int y) const { return pc.vram[(x + 320 * y) & 0xFFFF]; }
};

// The eight lines as they must appear: top row, text, first column, band base.
struct ExpectedLine {
  int y;
  std::string_view text;
  int first;
  int base;
};
constexpr ExpectedLine kLines[] = {
    {20, "The Corvane Quo Demo", 59, 65},
    {40, "By Corvane", 109, 33},
    {60, "\"Quo-Quo-Quobin' Along\"", 44, 1},
    {80, "Vendroszek", 109, 65},
    {100, "(Gloomy Elk)", 99, 1},
    {120, "Blame my parents", 79, 33},
    {140, "for my middle name.", 64, 65},
    {160, "Yes, it's really \"Quo\"!", 44, 1},
};

// Each band: its lettering (colour 255) exactly where the line's glyphs set
// bits, and the band's body (columns 10..310) shaded 11 times elsewhere.
void ExpectBandsShown(const CreditsPc& r) {
  for (const ExpectedLine& line : kLines) {
    SCOPED_TRACE(line.text);
    int mismatches = 0, letters = 0;
    for (int row = 0; row < 16; ++row) {
      for (int col = 10; col <= 310; ++col) {
        const int k = (col - line.first) / 10, b = (col - line.first) % 10;
        bool set = false;
        if (col >= line.first && k < static_cast<int>(line.text.size()) && b < 8) {
          const std::uint8_t g = static_cast<std::uint8_t>(line.text[k]);
          set = (r.pc.romFont[g * 16 + row] << b) & 0x80;
        }
        letters += set;
        if (r.At(col, line.y + row) != (set ? 255 : line.base + 22)) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(letters, 20 * static_cast<int>(line.text.size()));
  }
}

int PointsNotBlackOrLettering(const CreditsPc& r) {
  int n = 0;
  for (int i = 0; i < 64000; ++i) n += r.pc.vram[i] != 0 && r.pc.vram[i] != 255;
  return n;
}

// --- The wipes ---------------------------------------------------------------------

// The colour a shading wipe leaves at (x, row) of the band at y on a black
// screen: base + 2 per window position that covered the point. The last
// window reaches column 320, which is column 0 of the next row.
int ShadedColour(int x, int row, int y, int base) {
  if (row == y + 16) return x == 0 ? base + 2 : 0;
  if (row < y || row > y + 16) return 0;
  int covers = x < 10 ? x + 1 : x <= 310 ? 11 : 321 - x;
  if (x == 0 && row > y) covers += 1;
  return base + 2 * covers;
}

TEST(CreditsScene, ShadingWipeLeavesTheBandColoursAndClearingWipeBlanksThem) {
  struct Case {
    bool right;
    std::int16_t y;
    std::uint8_t base;
  };
  const Case cases[] = {{true, 20, 65}, {false, 40, 33}, {true, 60, 1}, {false, 160, 1}, {true, 183, 33}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.right ? "right" : "left") << " y " << c.y << " base " << int(c.base));
    CreditsPc r;
    // Lettering in the band, at its edges and at the point below it.
    const int letters[][2] = {{50, c.y}, {51, c.y + 7}, {200, c.y + 15}, {0, c.y + 3}, {315, c.y + 9}};
    for (const auto& p : letters) PutPixel(static_cast<std::int16_t>(p[0]), static_cast<std::int16_t>(p[1]), 255);

    if (c.right) WipeRight(c.y, c.base, true);
    if (!c.right) WipeLeft(c.y, c.base, true);
    int wrong = 0;
    for (int row = c.y - 2; row <= std::min(c.y + 18, 199); ++row) {
      for (int x = 0; x < 320; ++x) {
        bool letter = false;
        for (const auto& p : letters) letter |= p[0] == x && p[1] == row;
        const int want = letter ? 255 : ShadedColour(x, row, c.y, c.base);
        if (r.At(x, row) != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(r.At(10, c.y + 5), c.base + 22);
    EXPECT_EQ(r.At(310, c.y + 5), c.base + 22);
    EXPECT_EQ(r.At(9, c.y + 5), c.base + 20);
    EXPECT_EQ(r.At(311, c.y + 5), c.base + 20);
    EXPECT_EQ(r.At(319, c.y + 5), c.base + 4);
    EXPECT_EQ(r.At(0, c.y), c.base + 2);
    EXPECT_EQ(r.At(0, c.y + 1), c.base + 4);
    EXPECT_EQ(r.At(0, c.y + 16), c.base + 2);
    EXPECT_EQ(r.At(1, c.y + 16), 0);

    if (c.right) WipeLeft(c.y, 0, false);
    if (!c.right) WipeRight(c.y, 0, false);
    EXPECT_EQ(PointsNotBlackOrLettering(r), 0);
    for (const auto& p : letters) EXPECT_EQ(r.At(p[0], p[1]), 255);
  }
}

// A band caught half wiped shows which way its wipe runs: a wipe to the right
// has reached column 5 and not yet column 314.
TEST(CreditsScene, WipesAlternateRightAndLeftDownThenUp) {
  CreditsPc r;
  std::array<char, 8> shading{}, clearing{};
  std::string order;  // lines in the order their wipes were caught
  r.host.watch = [&](const Machine& m) {
    for (int i = 0; i < 8; ++i) {
      const int row = kLines[i].y + 8;
      const bool leftEnd = m.vram[5 + 320 * row] != 0, rightEnd = m.vram[314 + 320 * row] != 0;
      if (leftEnd == rightEnd) continue;
      const bool shaded = r.host.walkFrames == 0;
      char& seen = shaded ? shading[i] : clearing[i];
      if (seen != 0) continue;
      seen = (leftEnd == shaded) ? 'R' : 'L';
      order += static_cast<char>('1' + i);
    }
  };
  CreditsScene();
  EXPECT_EQ(order, "1234567887654321");
  EXPECT_EQ(std::string(shading.begin(), shading.end()), "RLRLRLRL");
  EXPECT_EQ(std::string(clearing.begin(), clearing.end()), "LRLRLRLR");  // from line 8 (right) up
}

// --- The colour walk ------------------------------------------------------------------

// Each step waits for the retrace, so every refresh shows one step's colour:
// the first refresh the colour before the walk, the last step's colour stays
// in the colour table.
TEST(CreditsScene, ColourWalkStaysWithin0To63WithSteps1To5) {
  CreditsPc r;
  const Nanos start = r.pc.Now();
  ColourWalk();
  std::vector<Rgb> shown = r.host.lettering;
  shown.push_back(DacEntry(r.pc, 255));

  ASSERT_EQ(shown.size(), 1u + kWalkSteps);
  EXPECT_EQ(shown[0], kBlack);
  std::array<int, 3> low{63, 63, 63}, high{0, 0, 0};
  for (std::size_t i = 1; i < shown.size(); ++i) {
    for (int ch = 0; ch < 3; ++ch) {
      const int v = shown[i][ch], d = std::abs(v - shown[i - 1][ch]);
      EXPECT_LE(v, 63) << "step " << i;
      EXPECT_GE(d, 1) << "step " << i << " channel " << ch;
      EXPECT_LE(d, 5) << "step " << i << " channel " << ch;
      low[ch] = std::min(low[ch], v);
      high[ch] = std::max(high[ch], v);
    }
  }
  // Every channel turns at both ends many times over 500 steps.
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_LE(low[ch], 4);
    EXPECT_GE(high[ch], 59);
  }
  // About one display frame per step.
  const Nanos took = r.pc.Now() - start;
  EXPECT_GT(took, (kWalkSteps - 1) * kRefreshPeriod);
  EXPECT_LT(took, (kWalkSteps + 1) * kRefreshPeriod);
  EXPECT_FALSE(r.pc.keyboard().Waiting());
}

TEST(CreditsScene, ColourWalkStopsAfterTheStepThatSeesAKey) {
  CreditsPc r;
  r.host.pressWhen = [](const Machine&, const KeyHost& h) { return h.walkFrames == 40; };
  ColourWalk();
  ASSERT_GE(r.host.pressedAt, 0);
  EXPECT_EQ(r.host.walkFrames, 40);
  EXPECT_LT(r.pc.Now() - r.host.pressedAt, kNanosPerMilli);  // no further delay or frame
  EXPECT_NE(DacEntry(r.pc, 255), r.host.lettering.back());   // the step drawn after the key
  ASSERT_EQ(r.pc.keyboard().size(), 1);
  EXPECT_EQ(ReadKey(), 27);
}

// --- The whole scene ----------------------------------------------------------------

TEST(CreditsScene, CompleteSceneEndsOnABlackScreen) {
  CreditsPc r;
  const Nanos start = r.pc.Now();
  EXPECT_EQ(ExitCodeOf(CreditsScene), std::nullopt);
  const Nanos took = r.pc.Now() - start;

  EXPECT_EQ(PointsNotBlackOrLettering(r), 0);
  int letters = 0;
  for (int i = 0; i < 64000; ++i) letters += r.pc.vram[i] == 255;
  EXPECT_GT(letters, 1000);
  EXPECT_EQ(DacEntry(r.pc, 255), kBlack);
  EXPECT_EQ(r.host.lettering.back(), kBlack);
  EXPECT_EQ(r.host.walkFrames, kWalkSteps);

  // Three ramps of 32 in the working palette, black elsewhere (entry 255 too),
  // and the colour table showing it.
  for (int p = 1; p <= 32; ++p) {
    const std::uint8_t v = static_cast<std::uint8_t>(2 * p - 1);
    EXPECT_EQ(DacEntry(r.pc, p), (Rgb{v, 0, 0}));
    EXPECT_EQ(DacEntry(r.pc, p + 32), (Rgb{0, v, 0}));
    EXPECT_EQ(DacEntry(r.pc, p + 64), (Rgb{0, 0, v}));
  }
  for (int i : {0, 97, 128, 254, 255}) EXPECT_EQ(DacEntry(r.pc, i), kBlack) << i;
  EXPECT_TRUE(std::equal(MasterPalette.begin(), MasterPalette.end(), r.pc.dac().begin()));

  // Wipes, about 500 frames of walk, one second of black.
  EXPECT_GT(took, 9 * kNanosPerSecond);
  EXPECT_LT(took, 11 * kNanosPerSecond);
}

// Keys are tested after the shading wipes, after the walk and before the last
// second; Esc is no quit key here, and the key stays waiting.
TEST(CreditsScene, AKeyEndsTheSceneWhereItIsNoticed) {
  enum class End { kAfterShading, kAfterWalkStep, kWithoutFinalSecond };
  struct Case {
    const char* name;
    std::function<bool(const Machine&, const KeyHost&)> when;
    End end;
  };
  const Case cases[] = {
      {"during the shading wipe of line 4", [](const Machine& m, const KeyHost&) { return m.vram[5 + 320 * 85] != 0; },
       End::kAfterShading},
      {"during the walk", [](const Machine&, const KeyHost& h) { return h.walkFrames == 100; }, End::kAfterWalkStep},
      {"during the clearing wipe of line 8",
       [](const Machine& m, const KeyHost& h) { return h.walkFrames > 0 && m.vram[5 + 320 * 165] == 0; },
       End::kWithoutFinalSecond},
  };

  Nanos fullScene = 0;
  {
    CreditsPc r;
    CreditsScene();
    fullScene = r.pc.Now();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreditsPc r;
    r.host.pressWhen = c.when;
    EXPECT_EQ(ExitCodeOf(CreditsScene), std::nullopt);
    ASSERT_GE(r.host.pressedAt, 0);
    EXPECT_EQ(DacEntry(r.pc, 255), kBlack);
    switch (c.end) {
      case End::kAfterShading:
        EXPECT_EQ(r.host.walkFrames, 0);  // no walk: not even a step unseen
        EXPECT_EQ(r.pc.randSeed, 1u);
        ExpectBandsShown(r);
        break;
      case End::kAfterWalkStep:
        EXPECT_EQ(r.host.walkFrames, 100);
        EXPECT_LT(r.pc.Now() - r.host.pressedAt, 2 * kRefreshPeriod);  // the step, then black
        ExpectBandsShown(r);
        break;
      case End::kWithoutFinalSecond:
        EXPECT_EQ(r.host.walkFrames, kWalkSteps);
        EXPECT_EQ(PointsNotBlackOrLettering(r), 0);  // every clearing wipe ran
        EXPECT_EQ(fullScene - r.pc.Now(), kNanosPerSecond);
        break;
    }
    ASSERT_EQ(r.pc.keyboard().size(), 1);
    EXPECT_EQ(ReadKey(), 27);
  }
}

}  // namespace
}  // namespace spindrel::testing
