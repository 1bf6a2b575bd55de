// The terminal's keys as the demo sees them: the byte sequences terminals
// send, read onto the PC keyboard, give the BIOS codes the window gives for
// the same keys; the terminal's answers are taken out of the keys; a lone
// Esc waits for the rest of a sequence on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/pc_keyboard.h"
#include "host/terminal/key_decoder.h"

namespace spindrel::terminal {
namespace {

constexpr Nanos kMs = kNanosPerMilli;

// The BIOS codes of what `bytes` type, each as ch * 256 + scan; -1 for
// Ctrl-Break.
std::vector<int> Codes(const std::vector<TermInput>& inputs) {
  std::vector<int> codes;
  for (const TermInput& in : inputs) {
    if (!in.isKey) continue;
    const host::BiosKey k = host::BiosKeyFor(in.key, in.mods);
    if (k.kind == host::BiosKind::kStroke) codes.push_back(k.stroke.ch * 256 + k.stroke.scan);
    if (k.kind == host::BiosKind::kBreak) codes.push_back(-1);
  }
  return codes;
}

std::vector<TermInput> Decode(const std::string& bytes) {
  KeyDecoder d;
  std::vector<TermInput> out;
  d.Feed(bytes, 0, out);
  d.Expire(KeyDecoder::kSequenceWait, out);
  return out;
}

struct KeyCase {
  const char* name;
  const char* bytes;
  std::vector<int> codes;  // ch * 256 + scan, as the window gives them
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class TerminalKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeys, GiveTheWindowsCodes) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(Codes(Decode(c.bytes)), c.codes);
}

constexpr int C(int ch, int scan) { return ch * 256 + scan; }

INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalKeys,
    ::testing::Values(
        // The quit keys: Esc, Ctrl-Q, Ctrl-X, Alt-Q, Alt-X, F10.
        KeyCase{"Esc", "\x1b", {C(27, 1)}}, KeyCase{"CtrlQ", "\x11", {C(17, 16)}},
        KeyCase{"CtrlX", "\x18", {C(24, 45)}}, KeyCase{"AltQ", "\x1bq", {C(0, 16)}},
        KeyCase{"AltX", "\x1bx", {C(0, 45)}}, KeyCase{"F10", "\x1b[21~", {C(0, 68)}},
        // Characters by their place on a US keyboard.
        KeyCase{"a", "a", {C('a', 30)}}, KeyCase{"ShiftA", "A", {C('A', 30)}}, KeyCase{"Digit1", "1", {C('1', 2)}},
        KeyCase{"Exclamation", "!", {C('!', 2)}}, KeyCase{"Space", " ", {C(' ', 57)}},
        KeyCase{"Tilde", "~", {C('~', 41)}}, KeyCase{"Question", "?", {C('?', 53)}},
        KeyCase{"Text", "hi", {C('h', 35), C('i', 23)}},
        // Control characters.
        KeyCase{"Enter", "\r", {C(13, 28)}}, KeyCase{"Tab", "\t", {C(9, 15)}},
        KeyCase{"BackspaceDel", "\x7f", {C(8, 14)}}, KeyCase{"BackspaceCtrlH", "\x08", {C(8, 14)}},
        KeyCase{"CtrlA", "\x01", {C(1, 30)}}, KeyCase{"CtrlJ", "\n", {C(10, 36)}},
        KeyCase{"ShiftTab", "\x1b[Z", {C(0, 15)}},
        // Alt as an Esc before the key.
        KeyCase{"Alt1",
                "\x1b"
                "1",
                {C(0, 120)}},
        KeyCase{"AltCtrlA", "\x1b\x01", {C(0, 30)}},
        // Cursor and editing keys: xterm (CSI and SS3), VT220, rxvt.
        KeyCase{"Up", "\x1b[A", {C(0, 72)}}, KeyCase{"UpSs3", "\x1bOA", {C(0, 72)}},
        KeyCase{"Down", "\x1b[B", {C(0, 80)}}, KeyCase{"Right", "\x1b[C", {C(0, 77)}},
        KeyCase{"Left", "\x1b[D", {C(0, 75)}}, KeyCase{"CtrlLeft", "\x1b[1;5D", {C(0, 115)}},
        KeyCase{"AltUp", "\x1b[1;3A", {C(0, 152)}}, KeyCase{"Home", "\x1b[H", {C(0, 71)}},
        KeyCase{"HomeVt", "\x1b[1~", {C(0, 71)}}, KeyCase{"HomeRxvt", "\x1b[7~", {C(0, 71)}},
        KeyCase{"End", "\x1b[F", {C(0, 79)}}, KeyCase{"EndVt", "\x1b[4~", {C(0, 79)}},
        KeyCase{"Insert", "\x1b[2~", {C(0, 82)}}, KeyCase{"Delete", "\x1b[3~", {C(0, 83)}},
        KeyCase{"PageUp", "\x1b[5~", {C(0, 73)}}, KeyCase{"PageDown", "\x1b[6~", {C(0, 81)}},
        KeyCase{"CtrlPageDown", "\x1b[6;5~", {C(0, 118)}},
        // F-keys: SS3 and CSI forms, the Linux console's, with modifiers.
        KeyCase{"F1", "\x1bOP", {C(0, 59)}}, KeyCase{"F1Csi", "\x1b[11~", {C(0, 59)}},
        KeyCase{"F1Linux", "\x1b[[A", {C(0, 59)}}, KeyCase{"F4", "\x1bOS", {C(0, 62)}},
        KeyCase{"F5", "\x1b[15~", {C(0, 63)}}, KeyCase{"F6", "\x1b[17~", {C(0, 64)}},
        KeyCase{"ShiftF1", "\x1b[1;2P", {C(0, 84)}}, KeyCase{"CtrlF1", "\x1b[1;5P", {C(0, 94)}},
        KeyCase{"CtrlF1OldXterm", "\x1bO5P", {C(0, 94)}}, KeyCase{"AltF10", "\x1b[21;3~", {C(0, 113)}},
        // F11 and F12 reach the demo: the terminal keeps no keys of its own.
        KeyCase{"F11", "\x1b[23~", {C(0, 133)}}, KeyCase{"F12", "\x1b[24~", {C(0, 134)}},
        KeyCase{"ShiftF12", "\x1b[24;2~", {C(0, 136)}},
        // Keys in the forms that report every modifier (xterm's
        // modifyOtherKeys, CSI u).
        KeyCase{"CtrlTabOtherKeys", "\x1b[27;5;9~", {C(0, 148)}}, KeyCase{"CtrlQCsiU", "\x1b[113;5u", {C(17, 16)}},
        // What no PC key types is passed over.
        KeyCase{"Utf8", "\xc3\xa9x", {C('x', 45)}}, KeyCase{"UnknownCsi", "\x1b[99~y", {C('y', 21)}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(TerminalKeyDecoder, TakesTheAnswersOutOfTheKeys) {
  const std::vector<TermInput> in = Decode(
      "a\x1b[0n"
      "b\x1b[?64;1;22c"
      "\x1b[?2026;2$y"
      "\x1bP1$r0;38:2::1:2:3m\x1b\\"
      "c\x1b[3n");
  EXPECT_EQ(Codes(in), (std::vector<int>{C('a', 30), C('b', 48), C('c', 46)}));
  std::vector<TermInput> replies;
  for (const TermInput& i : in) {
    if (!i.isKey) replies.push_back(i);
  }
  ASSERT_EQ(replies.size(), 5u);
  EXPECT_EQ(replies[0].reply, ReplyKind::kStatus);
  EXPECT_EQ(replies[1].reply, ReplyKind::kAttributes);
  EXPECT_EQ(replies[2].reply, ReplyKind::kMode);
  EXPECT_EQ(replies[2].mode, 2026);
  EXPECT_EQ(replies[2].value, 2);
  EXPECT_EQ(replies[3].reply, ReplyKind::kStatusString);
  EXPECT_EQ(replies[3].value, 1);
  EXPECT_EQ(replies[3].text, "0;38:2::1:2:3m");
  EXPECT_EQ(replies[4].reply, ReplyKind::kStatus);
}

// Every sequence, cut at every place across two reads, reads the same.
TEST(TerminalKeyDecoder, ReadsSequencesSplitAcrossReads) {
  const std::string all =
      "\x1b[1;5D"
      "x\x1b[0n"
      "\x1bOP"
      "\x1b[?2026;1$y"
      "\x1bP1$r38;2;1;2;3m\x1b\\"
      "\x1b[24~";
  const std::vector<TermInput> whole = Decode(all);
  for (std::size_t cut = 1; cut < all.size(); ++cut) {
    KeyDecoder d;
    std::vector<TermInput> out;
    d.Feed(all.substr(0, cut), 0, out);
    d.Feed(all.substr(cut), 10 * kMs, out);
    ASSERT_EQ(out.size(), whole.size()) << "cut at " << cut;
    EXPECT_EQ(Codes(out), Codes(whole)) << "cut at " << cut;
  }
}

TEST(TerminalKeyDecoder, LoneEscIsAKeyAfterTheWait) {
  KeyDecoder d;
  std::vector<TermInput> out;
  d.Feed("\x1b", 100 * kMs, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(d.Deadline(), 100 * kMs + KeyDecoder::kLoneEscWait);
  EXPECT_GE(KeyDecoder::kLoneEscWait, 25 * kMs);
  EXPECT_LE(KeyDecoder::kLoneEscWait, 50 * kMs);
  d.Expire(d.Deadline() - 1, out);
  EXPECT_TRUE(out.empty()) << "an Esc waits for the rest of a sequence";
  d.Expire(d.Deadline(), out);
  EXPECT_EQ(Codes(out), (std::vector<int>{C(27, 1)}));
  EXPECT_EQ(d.Deadline(), kNever);
}

TEST(TerminalKeyDecoder, EscThenAKeyInTimeIsAlt) {
  KeyDecoder d;
  std::vector<TermInput> out;
  d.Feed("\x1b", 0, out);
  d.Feed("x", KeyDecoder::kLoneEscWait - 1, out);
  EXPECT_EQ(Codes(out), (std::vector<int>{C(0, 45)}));
}

TEST(TerminalKeyDecoder, EscBracketAloneIsAltBracket) {
  KeyDecoder d;
  std::vector<TermInput> out;
  d.Feed("\x1b[", 0, out);
  d.Expire(KeyDecoder::kLoneEscWait, out);
  EXPECT_EQ(Codes(out), (std::vector<int>{C(0, 26)}));
  out.clear();
  d.Feed("\x1b\x1b", 0, out);
  d.Expire(KeyDecoder::kLoneEscWait, out);
  EXPECT_EQ(Codes(out), (std::vector<int>{C(27, 1), C(27, 1)}));
}

TEST(TerminalKeyDecoder, PauseIsThePcsPause) {
  const std::vector<TermInput> in = Decode("\x1b[57362u");
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0].key, host::PcKey::kPause);
}

TEST(TerminalKeyDecoder, AnUnfinishedSequenceIsDroppedInTime) {
  KeyDecoder d;
  std::vector<TermInput> out;
  d.Feed("\x1b[1;5", 0, out);
  d.Expire(KeyDecoder::kSequenceWait, out);
  d.Feed("a", KeyDecoder::kSequenceWait, out);
  EXPECT_EQ(Codes(out), (std::vector<int>{C('a', 30)}));
}

}  // namespace
}  // namespace spindrel::terminal
