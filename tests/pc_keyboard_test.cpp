// The one PC keyboard and the hosts' maps onto it: each host's table names
// every position of the keyboard and no identifier twice, and each host's
// keys give the codes the keyboard gives for their position, apart from the
// keys a host keeps for itself.
#include "host/pc_keyboard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/sdl/key_map.h"
#include "host/web/key_map.h"

namespace spindrel::host {
namespace {

template <typename Id>
void ExpectCoversTheKeyboard(std::span<const KeyPosition<Id>> table, const char* host) {
  SCOPED_TRACE(host);
  std::set<Id> ids;
  std::vector<int> seen(kPcKeyCount + 1, 0);
  for (const KeyPosition<Id>& p : table) {
    EXPECT_TRUE(ids.insert(p.id).second) << "an identifier is mapped twice (position " << static_cast<int>(p.key)
                                         << ")";
    ++seen[static_cast<int>(p.key)];
  }
  for (int k = 1; k <= kPcKeyCount; ++k) EXPECT_GE(seen[k], 1) << "position " << k << " is not reachable";
}

TEST(PcKeyboard, EveryHostMapReachesEveryPositionOnce) {
  ExpectCoversTheKeyboard(sdl::KeyPositions(), "window");
  ExpectCoversTheKeyboard(web::KeyPositions(), "page");
}

Uint16 SdlMods(unsigned mods) {
  Uint16 out = KMOD_NONE;
  if (mods & kModShift) out |= KMOD_LSHIFT;
  if (mods & kModCtrl) out |= KMOD_LCTRL;
  if (mods & kModAlt) out |= KMOD_LALT;
  if (mods & kModCapsLock) out |= KMOD_CAPS;
  if (mods & kModNumLock) out |= KMOD_NUM;
  return out;
}

// Through each host's own identifiers, under every mix of modifiers, a
// position gives what the keyboard gives, unless the host keeps the key.
TEST(PcKeyboard, HostsGiveTheKeyboardsCodes) {
  int strokes = 0;
  for (const auto& p : sdl::KeyPositions()) {
    for (unsigned mods = 0; mods < 32; ++mods) {
      const BiosKey want = BiosKeyFor(p.key, mods);
      const sdl::KeyAction got = sdl::TranslateKey(p.id, SdlMods(mods));
      const std::string where = std::string(SDL_GetScancodeName(p.id)) + " with modifiers " + std::to_string(mods);
      if (got.kind == sdl::KeyActionKind::kFullscreen || got.kind == sdl::KeyActionKind::kScreenshot ||
          got.kind == sdl::KeyActionKind::kRecord || got.kind == sdl::KeyActionKind::kPause) {
        continue;  // the window's own
      }
      ASSERT_EQ(got.kind == sdl::KeyActionKind::kStroke, want.kind == BiosKind::kStroke) << where;
      ASSERT_EQ(got.kind == sdl::KeyActionKind::kBreak, want.kind == BiosKind::kBreak) << where;
      if (want.kind != BiosKind::kStroke) continue;
      ++strokes;
      EXPECT_EQ(got.stroke.ch, want.stroke.ch) << where;
      EXPECT_EQ(got.stroke.scan, want.stroke.scan) << where;
    }
  }
  for (const auto& p : web::KeyPositions()) {
    for (unsigned mods = 0; mods < 32; ++mods) {
      const BiosKey want = BiosKeyFor(p.key, mods);
      const web::KeyAction got = web::TranslateKey(p.id, mods);
      const std::string where = std::string(p.id) + " with modifiers " + std::to_string(mods);
      if (got.kind == web::KeyActionKind::kFullscreen) continue;  // the page's own
      if (p.key == PcKey::kF11 || p.key == PcKey::kF12) {
        EXPECT_EQ(got.kind, web::KeyActionKind::kNone) << where << ": the browser's key";
        continue;
      }
      ASSERT_EQ(got.kind == web::KeyActionKind::kStroke, want.kind == BiosKind::kStroke) << where;
      ASSERT_EQ(got.kind == web::KeyActionKind::kBreak, want.kind == BiosKind::kBreak) << where;
      if (want.kind != BiosKind::kStroke) continue;
      ++strokes;
      EXPECT_EQ(got.stroke.ch, want.stroke.ch) << where;
      EXPECT_EQ(got.stroke.scan, want.stroke.scan) << where;
    }
  }
  EXPECT_GT(strokes, 4000) << "the comparison covered the keyboard";
}

struct BiosCase {
  const char* name;
  PcKey key;
  unsigned mods;
  BiosKind kind;
  std::uint8_t ch, scan;
};
void PrintTo(const BiosCase& c, std::ostream* os) { *os << c.name; }

class PcKeyboardCodes : public ::testing::TestWithParam<BiosCase> {};

TEST_P(PcKeyboardCodes, AreTheBiosCodes) {
  const BiosCase& c = GetParam();
  const BiosKey k = BiosKeyFor(c.key, c.mods);
  EXPECT_EQ(k.kind, c.kind);
  if (c.kind == BiosKind::kStroke) {
    EXPECT_EQ(k.stroke.ch, c.ch);
    EXPECT_EQ(k.stroke.scan, c.scan);
  }
}

// The keys no window test reaches, since the window keeps them: the PC's
// own codes for F11 and F12, and Pause.
INSTANTIATE_TEST_SUITE_P(Keys, PcKeyboardCodes,
                         ::testing::Values(BiosCase{"F11", PcKey::kF11, 0, BiosKind::kStroke, 0, 133},
                                           BiosCase{"F12", PcKey::kF12, 0, BiosKind::kStroke, 0, 134},
                                           BiosCase{"ShiftF11", PcKey::kF11, kModShift, BiosKind::kStroke, 0, 135},
                                           BiosCase{"CtrlF12", PcKey::kF12, kModCtrl, BiosKind::kStroke, 0, 138},
                                           BiosCase{"AltF12", PcKey::kF12, kModAlt, BiosKind::kStroke, 0, 140},
                                           BiosCase{"Pause", PcKey::kPause, 0, BiosKind::kNone, 0, 0},
                                           BiosCase{"CtrlBreak", PcKey::kPause, kModCtrl, BiosKind::kBreak, 0, 0},
                                           BiosCase{"ShiftAlone", PcKey::kLeftShift, kModShift, BiosKind::kNone, 0, 0},
                                           BiosCase{"NoKey", PcKey::kNone, 0, BiosKind::kNone, 0, 0}),
                         [](const ::testing::TestParamInfo<BiosCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace spindrel::host
