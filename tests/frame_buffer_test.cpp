/*
 * Checks the emulated 320 x 200 frame buffer and the DAC through the free drawing and palette
 * functions. Each test builds a fresh TestPc, calls those functions with no machine argument, and
 * reads the result back from `t.pc.vram` and `t.pc.dac()`. The pixel cases expect the 64 KiB
 * buffer to be addressed by x + 320 * y truncated to 16 bits. ClearScreen is expected to spare the
 * 1536 bytes past the visible area, while SetMode13h zeroes all 65536. UploadPalette copies
 * MasterPalette to the DAC, which keeps six bits per component.
 */
#include <gtest/gtest.h>

#include "core/vga.h"
#include "tests/support/test_pc.h"

namespace spindrel::testing {
namespace {

// One point and the byte offset it must land on.
struct AddressCase {
  std::int16_t x, y;
  int offset;
};
// gtest uses this to name each case in its output, e.g. "x319_y199".
void PrintTo(const AddressCase& c, std::ostream* os) { *os << "x" << c.x << "_y" << c.y; }

class FrameBufferAddress : public ::testing::TestWithParam<AddressCase> {};

// Writes one pixel, reads it back both ways, then counts every other nonzero byte to prove the
// write touched that byte alone.
TEST_P(FrameBufferAddress, PointLandsAtItsSixteenBitOffset) {
  TestPc t;
  const AddressCase c = GetParam();
  PutPixel(c.x, c.y, 77);
  EXPECT_EQ(t.pc.vram[c.offset], 77);
  EXPECT_EQ(GetPixel(c.x, c.y), 77);
  int others = 0;
  // The count can only be zero if a fresh TestPc starts with all of VRAM at zero.
  for (int i = 0; i < 65536; ++i) others += (i != c.offset && t.pc.vram[i] != 0);
  EXPECT_EQ(others, 0);
}

// Offset = (x + 320 * y) & 0xFFFF. (0, 205) gives 65600 - 65536 = 64, (-1, 1) gives 319, (-1, 0)
// gives 65535, and (32767, 32767) gives 32767 * 321 = 10518207, which is 32447 after the mask.
INSTANTIATE_TEST_SUITE_P(Points, FrameBufferAddress,
                         ::testing::Values(AddressCase{319, 199, 63999},        // last visible byte
                                           AddressCase{0, 200, 64000},          // hidden tail
                                           AddressCase{320, 0, 320},            // pixel (0, 1)
                                           AddressCase{-1, 1, 319},             // pixel (319, 0)
                                           AddressCase{0, 205, 65600 - 65536},  // wraps to the top
                                           AddressCase{-1, 0, 65535},
                                           AddressCase{32767, 32767, (32767 + 320 * 32767) & 0xFFFF}));

// Offset 64000 lies just past the last visible byte (63999), so ClearScreen must leave it alone
// while clearing (5, 5).
TEST(FrameBuffer, ClearScreenLeavesTheHiddenTail) {
  TestPc t;
  // The mode switch comes first because it would wipe the pixels written next.
  SetMode13h();
  PutPixel(0, 200, 9);
  PutPixel(5, 5, 9);
  ClearScreen();
  EXPECT_EQ(GetPixel(5, 5), 0);
  EXPECT_EQ(GetPixel(0, 200), 9);
}

// Filling VRAM with 3 makes the zeroing visible, including the hidden tail. The sampled DAC
// entries are 6-bit components checked one by one against the table.
TEST(FrameBuffer, ModeSwitchClearsAllMemoryAndLoadsTheDefaultPalette) {
  TestPc t;
  t.pc.vram.fill(3);
  SetMode13h();
  // ASSERT stops at the first nonzero byte and prints its offset, rather than failing up to 65536
  // times.
  for (int i = 0; i < 65536; ++i) ASSERT_EQ(t.pc.vram[i], 0) << i;
  struct Entry {
    int index, r, g, b;
  };
  for (Entry e :
       {Entry{1, 0, 0, 42}, Entry{15, 63, 63, 63}, Entry{248, 0, 0, 0}, Entry{32, 0, 0, 63}, Entry{33, 16, 0, 63},
        Entry{36, 63, 0, 63}, Entry{40, 63, 0, 0}, Entry{44, 63, 63, 0}, Entry{48, 0, 63, 0}, Entry{52, 0, 63, 63},
        Entry{55, 0, 16, 63}, Entry{56, 31, 31, 63}, Entry{79, 31, 39, 63}, Entry{104, 0, 0, 28}, Entry{176, 0, 0, 16},
        Entry{247, 11, 12, 16}, Entry{16, 0, 0, 0}, Entry{31, 63, 63, 63}}) {
    std::uint8_t r, g, b;
    // The three components come back through the reference parameters.
    ReadDacEntry(static_cast<std::uint8_t>(e.index), r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{e.r, e.g, e.b})) << "entry " << e.index;
  }
  // Loading the default colours goes to the DAC only; MasterPalette must stay equal to a
  // value-initialised Palette.
  EXPECT_EQ(MasterPalette, Palette{}) << "the mode switch leaves MasterPalette alone";
}

// 64 is 0b1000000 and keeps 0, while 191 and 255 both have their low six bits set and keep 63.
TEST(Dac, KeepsTheLowSixBitsOfEachByte) {
  TestPc t;
  MasterPalette[0] = 64;
  MasterPalette[1] = 191;
  MasterPalette[2] = 255;
  UploadPalette();
  EXPECT_EQ(t.pc.dac()[0], 0);
  EXPECT_EQ(t.pc.dac()[1], 63);
  EXPECT_EQ(t.pc.dac()[2], 63);
}

// Seven writes from index 254 fill entry 254 with 1, 2, 3 and entry 255 with 4, 5, 6; the seventh
// wraps to entry 0's red. Reading from 255 then walks across the same wrap.
TEST(Dac, PortsAutoAdvanceThroughRedGreenBlueAndOnToTheNextEntry) {
  TestPc t;
  t.pc.PortDacWriteIndex(254);
  for (std::uint8_t v : {1, 2, 3, 4, 5, 6, 7}) t.pc.PortDacWriteData(v);
  EXPECT_EQ(t.pc.dac()[254 * 3 + 0], 1);
  EXPECT_EQ(t.pc.dac()[255 * 3 + 2], 6);
  EXPECT_EQ(t.pc.dac()[0], 7) << "the index wraps from 255 to 0";
  t.pc.PortDacReadIndex(255);
  EXPECT_EQ(t.pc.PortDacReadData(), 4);
  EXPECT_EQ(t.pc.PortDacReadData(), 5);
  EXPECT_EQ(t.pc.PortDacReadData(), 6);
  EXPECT_EQ(t.pc.PortDacReadData(), 7);
}

// Entry 255's red sits at 255 * 3 = 765. SetDacEntry writes the DAC alone, so the next
// UploadPalette overwrites it with MasterPalette's value.
TEST(Dac, SetDacEntryChangesTheScreenButNotMasterPalette) {
  TestPc t;
  SetDacEntry(255, 10, 20, 30);
  EXPECT_EQ(t.pc.dac()[765], 10);
  EXPECT_EQ(t.pc.dac()[767], 30);
  EXPECT_EQ(MasterPalette[765], 0);
  UploadPalette();
  EXPECT_EQ(t.pc.dac()[765], 0) << "the next upload sends MasterPalette's entry";
}

// The range 29..127 holds 99 entries, and each entry takes the value first + step = 30 places
// further on, modulo 99. Entry 29 gets 59, 97 gets 127, 98 wraps to 29, and 127 gets 58. 33 calls
// shift by 990 = 10 * 99, which restores the order.
TEST(RotatePalette, MovesTheRangeByFirstPlusStep) {
  TestPc t;
  for (int i = 0; i < 256; ++i) MasterPalette[i * 3] = static_cast<std::uint8_t>(i);
  RotatePalette(MasterPalette, 29, 127, 1);
  auto red = [](int i) { return MasterPalette[i * 3]; };
  EXPECT_EQ(red(29), 59);
  EXPECT_EQ(red(97), 127);
  EXPECT_EQ(red(98), 29);
  EXPECT_EQ(red(127), 58);
  for (int i = 0; i < 29; ++i) EXPECT_EQ(red(i), i);
  for (int i = 128; i < 256; ++i) EXPECT_EQ(red(i), i);
  // The DAC keeps six bits, and 59 & 63 is 59.
  EXPECT_EQ(t.pc.dac()[29 * 3], 59 & 63) << "the result is uploaded";
  for (int n = 1; n < 33; ++n) RotatePalette(MasterPalette, 29, 127, 1);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(red(i), i) << "33 calls restore the order";
}

// Covers last == first and last < first. The DAC's entry 7 equals 7 only if the upload still
// happened.
TEST(RotatePalette, AnEmptyRangeChangesNothingButStillUploads) {
  for (auto [first, last] : {std::pair<int, int>{40, 40}, {50, 40}}) {
    // A new TestPc per case, so the DAC check cannot see the previous case's upload.
    TestPc t;
    for (int i = 0; i < 768; ++i) MasterPalette[i] = static_cast<std::uint8_t>(i % 64);
    const Palette before = MasterPalette;
    RotatePalette(MasterPalette, static_cast<std::int16_t>(first), static_cast<std::int16_t>(last), 1);
    EXPECT_EQ(MasterPalette, before);
    EXPECT_EQ(t.pc.dac()[7], 7);
  }
}

}  // namespace
}  // namespace spindrel::testing
