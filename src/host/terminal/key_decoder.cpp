/*
 * Turns raw terminal input into key presses and answers to queries. Feed appends bytes to held_
 * and lets ParseOne take one input at a time from its front, handing Esc [, Esc O and Esc P to
 * ParseCsi, ParseSs3 and ParseDcs, the first two sharing ReadParams; kNeedMore leaves the rest
 * held and kBad drops one byte. Whatever stays held is settled by Expire once Deadline passes, so
 * the caller must call Expire after waiting. CharacterKey maps plain, Alt and reported characters
 * alike to a US-layout key and modifiers.
 */
#include "host/terminal/key_decoder.h"

#include <algorithm>
#include <array>

namespace spindrel::terminal {
namespace {

using host::PcKey;

TermInput Key(PcKey key, unsigned mods) {
  TermInput in;
  in.key = key;
  in.mods = mods;
  return in;
}

TermInput Reply(ReplyKind kind) {
  TermInput in;
  in.isKey = false;
  in.reply = kind;
  return in;
}

// xterm's modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4, Meta 8.
unsigned ModsOf(int param) {
  // A missing parameter reads as 1 and means no modifiers; 6 gives bits 5, Shift and Ctrl, and
  // Meta is reported as Alt.
  if (param < 2) return 0;
  const int bits = param - 1;
  unsigned mods = 0;
  if (bits & 1) mods |= host::kModShift;
  if (bits & (2 | 8)) mods |= host::kModAlt;
  if (bits & 4) mods |= host::kModCtrl;
  return mods;
}

struct Printable {
  char c;
  PcKey key;
  bool shift;
};

// Digits and letters are worked out in CharacterKey, so only the shifted symbols of 1..9 appear
// here; ')' on 0 is handled there too.
constexpr std::array<Printable, 32> kPunctuation{{
    {' ', PcKey::kSpace, false},      {'-', PcKey::kMinus, false},        {'_', PcKey::kMinus, true},
    {'=', PcKey::kEquals, false},     {'+', PcKey::kEquals, true},        {'[', PcKey::kLeftBracket, false},
    {'{', PcKey::kLeftBracket, true}, {']', PcKey::kRightBracket, false}, {'}', PcKey::kRightBracket, true},
    {';', PcKey::kSemicolon, false},  {':', PcKey::kSemicolon, true},     {'\'', PcKey::kApostrophe, false},
    {'"', PcKey::kApostrophe, true},  {'`', PcKey::kGrave, false},        {'~', PcKey::kGrave, true},
    {'\\', PcKey::kBackslash, false}, {'|', PcKey::kBackslash, true},     {',', PcKey::kComma, false},
    {'<', PcKey::kComma, true},       {'.', PcKey::kPeriod, false},       {'>', PcKey::kPeriod, true},
    {'/', PcKey::kSlash, false},      {'?', PcKey::kSlash, true},         {'!', PcKey::kDigit1, true},
    {'@', PcKey::kDigit2, true},      {'#', PcKey::kDigit3, true},        {'$', PcKey::kDigit4, true},
    {'%', PcKey::kDigit5, true},      {'^', PcKey::kDigit6, true},        {'&', PcKey::kDigit7, true},
    {'*', PcKey::kDigit8, true},      {'(', PcKey::kDigit9, true},
}};

// The F-keys and editing keys of "CSI n ~".
PcKey TildeKey(int n) {
  // F1..F5 and F6..F10 are consecutive runs taken as offsets from kF1 and kF6; 16 and 22 fall
  // between them and give no key.
  switch (n) {
    case 1:
    case 7: return PcKey::kHome;
    case 2: return PcKey::kInsert;
    case 3: return PcKey::kDelete;
    case 4:
    case 8: return PcKey::kEnd;
    case 5: return PcKey::kPageUp;
    case 6: return PcKey::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return host::PcKeyAfter(PcKey::kF1, n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return host::PcKeyAfter(PcKey::kF6, n - 17);
    case 23: return PcKey::kF11;
    case 24: return PcKey::kF12;
    default: return PcKey::kNone;
  }
}

// The final letter of a cursor key or F1..F4 (CSI or SS3).
PcKey LetterKey(char final) {
  switch (final) {
    case 'A': return PcKey::kUp;
    case 'B': return PcKey::kDown;
    case 'C': return PcKey::kRight;
    case 'D': return PcKey::kLeft;
    case 'H': return PcKey::kHome;
    case 'F': return PcKey::kEnd;
    case 'P': return PcKey::kF1;
    case 'Q': return PcKey::kF2;
    case 'R': return PcKey::kF3;
    case 'S': return PcKey::kF4;
    default: return PcKey::kNone;
  }
}

// kitty's code for the Pause key in "CSI code u".
constexpr int kKittyPause = 57362;

// at() returns `otherwise` for a parameter that was not sent, so at(1, 1) is 1 for "CSI A".
struct Params {
  char prefix = 0;  // '<', '=', '>' or '?'
  std::array<int, 8> p{};
  int count = 0;
  std::string intermediates;
  char final = 0;
  int at(int i, int otherwise) const { return i < count ? p[static_cast<std::size_t>(i)] : otherwise; }
};

// Reads the parameters and the final byte from s[from]; kNeedMore when the
// sequence goes on past the end of s.
KeyDecoder::Parse ReadParams(std::string_view s, std::size_t from, std::size_t& used, Params& params) {
  std::size_t i = from;
  if (i < s.size() && (s[i] == '<' || s[i] == '=' || s[i] == '>' || s[i] == '?')) params.prefix = s[i++];
  bool inNumber = false;
  bool sub = false;  // after ':' in a parameter: not counted
  for (; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= '0' && b <= '9') {
      if (sub) continue;
      if (!inNumber) {
        inNumber = true;
        // Parameters past the eighth are still counted but not stored.
        if (params.count < static_cast<int>(params.p.size())) params.p[static_cast<std::size_t>(params.count)] = 0;
        ++params.count;
      }
      const int at = params.count - 1;
      if (at < static_cast<int>(params.p.size())) {
        int& v = params.p[static_cast<std::size_t>(at)];
        // Digits stop being added once the value reaches 100000, so a long run of digits stays
        // below 1000000 instead of overflowing.
        if (v < 100000) v = v * 10 + (b - '0');
      }
    } else if (b == ';') {
      if (!inNumber) ++params.count;  // an empty parameter is 0
      inNumber = false;
      sub = false;
    } else if (b == ':') {
      // Digits of a sub-parameter are skipped until the next ';'.
      sub = true;
    } else if (b >= 0x20 && b <= 0x2F) {
      params.intermediates += static_cast<char>(b);
    } else if (b >= 0x40 && b <= 0x7E) {
      params.final = static_cast<char>(b);
      used = i + 1;
      return KeyDecoder::Parse::kDone;
    } else if (b >= 0x3C && b <= 0x3F) {
      // private markers inside: read on
    } else {
      return KeyDecoder::Parse::kBad;
    }
  }
  // Input ran out before a final byte: the sequence is treated as bad only once more than
  // kMaxSequence bytes are held, and otherwise waits for more.
  return s.size() > KeyDecoder::kMaxSequence ? KeyDecoder::Parse::kBad : KeyDecoder::Parse::kNeedMore;
}

// The length a UTF-8 lead byte announces; any byte below 0xC0 is taken as one byte on its own.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

bool CharacterKey(char32_t c, host::PcKey& key, unsigned& mods) {
  mods = 0;
  key = PcKey::kNone;
  if (c >= 'a' && c <= 'z') {
    key = host::PcKeyAfter(PcKey::kA, static_cast<int>(c - 'a'));
  } else if (c >= 'A' && c <= 'Z') {
    key = host::PcKeyAfter(PcKey::kA, static_cast<int>(c - 'A'));
    mods = host::kModShift;
  } else if (c >= '1' && c <= '9') {
    key = host::PcKeyAfter(PcKey::kDigit1, static_cast<int>(c - '1'));
  } else if (c == '0') {
    key = PcKey::kDigit0;
  } else if (c == ')') {
    key = PcKey::kDigit0;
    mods = host::kModShift;
  } else if (c == 0x08 || c == 0x7F) {
    key = PcKey::kBackspace;
  } else if (c == 0x09) {
    key = PcKey::kTab;
  } else if (c == 0x0D) {
    key = PcKey::kEnter;
  } else if (c == 0x1B) {
    key = PcKey::kEscape;
  } else if (c == 0x00) {
    key = PcKey::kDigit2;  // Ctrl+@
    mods = host::kModCtrl;
  } else if (c >= 0x01 && c <= 0x1A) {
    key = host::PcKeyAfter(PcKey::kA, static_cast<int>(c - 1));
    mods = host::kModCtrl;
  } else if (c >= 0x1C && c <= 0x1F) {
    constexpr std::array<PcKey, 4> kCtrlKeys{PcKey::kBackslash, PcKey::kRightBracket, PcKey::kDigit6, PcKey::kMinus};
    key = kCtrlKeys[static_cast<std::size_t>(c - 0x1C)];
    mods = host::kModCtrl;
  } else {
    for (const Printable& p : kPunctuation) {
      if (static_cast<char32_t>(p.c) == c) {
        key = p.key;
        mods = p.shift ? static_cast<unsigned>(host::kModShift) : 0u;
      }
    }
  }
  return key != PcKey::kNone;
}

void KeyDecoder::Feed(std::string_view bytes, Nanos now, std::vector<TermInput>& out) {
  // A copy of what was held before, to tell whether this call starts a new wait.
  const std::string before = held_;
  held_.append(bytes);
  bool consumed = false;
  while (!held_.empty()) {
    std::size_t used = 0;
    const Parse p = ParseOne(used, out);
    if (p == Parse::kNeedMore) break;
    // A bad sequence loses only its first byte, so what follows is read again as input of its own.
    held_.erase(0, p == Parse::kBad ? 1 : used);
    consumed = true;
  }
  // The wait restarts when bytes arrive with nothing held or after something was taken; bytes that
  // only extend an unfinished sequence keep its first deadline, so a slow trickle cannot put it
  // off forever.
  if (!held_.empty() && (before.empty() || consumed)) heldSince_ = now;
}

Nanos KeyDecoder::Deadline() const {
  if (held_.empty()) return kNever;
  // Up to two held bytes, as for an Esc alone or Esc with one more byte, get the short wait: an
  // Esc arriving at t becomes a key at t + 40 ms, while longer holdings wait kSequenceWait.
  return heldSince_ + (held_.size() <= 2 ? kLoneEscWait : kSequenceWait);
}

// Esc with one byte, such as an unfinished Esc [, becomes Alt with that byte's key (Alt+[);
// anything else still held, including a longer unfinished sequence, is dropped.
void KeyDecoder::Expire(Nanos now, std::vector<TermInput>& out) {
  if (held_.empty() || now < Deadline()) return;
  if (held_ == "\x1b") {
    out.push_back(Key(PcKey::kEscape, 0));
  } else if (held_.size() == 2 && held_[0] == '\x1b') {
    PcKey key;
    unsigned mods;
    if (CharacterKey(static_cast<unsigned char>(held_[1]), key, mods)) out.push_back(Key(key, mods | host::kModAlt));
  }
  held_.clear();
}

KeyDecoder::Parse KeyDecoder::ParseOne(std::size_t& used, std::vector<TermInput>& out) const {
  const std::string_view s = held_;
  const auto c = static_cast<unsigned char>(s[0]);
  PcKey key;
  unsigned mods;
  if (c != 0x1B) {
    if (c >= 0x80) {
      // A character no key of the PC keyboard types: read past it.
      used = Utf8Length(c);
      // A character split across reads waits for its remaining bytes.
      return used > s.size() ? Parse::kNeedMore : Parse::kDone;
    }
    used = 1;
    if (CharacterKey(c, key, mods)) out.push_back(Key(key, mods));
    return Parse::kDone;
  }
  // An Esc alone may begin a sequence, so it waits for more bytes or for Expire.
  if (s.size() == 1) return Parse::kNeedMore;
  const auto c1 = static_cast<unsigned char>(s[1]);
  if (c1 == '[') return ParseCsi(used, out);
  if (c1 == 'O') return ParseSs3(used, out);
  if (c1 == 'P') return ParseDcs(used, out);
  // Two Escs: the first is a key of its own and the second is read again as a new beginning.
  if (c1 == 0x1B) {
    used = 1;
    out.push_back(Key(PcKey::kEscape, 0));
    return Parse::kDone;
  }
  // Alt with a non-ASCII character gives no key; the whole character is skipped.
  if (c1 >= 0x80) {
    used = 1 + Utf8Length(c1);
    return used > s.size() ? Parse::kNeedMore : Parse::kDone;
  }
  used = 2;
  if (CharacterKey(c1, key, mods)) out.push_back(Key(key, mods | host::kModAlt));
  return Parse::kDone;
}

KeyDecoder::Parse KeyDecoder::ParseCsi(std::size_t& used, std::vector<TermInput>& out) const {
  const std::string_view s = held_;
  if (s.size() < 3) return Parse::kNeedMore;
  if (s[2] == '[') {
    // The Linux console's F1..F5: CSI [ A..E.
    if (s.size() < 4) return Parse::kNeedMore;
    used = 4;
    if (s[3] >= 'A' && s[3] <= 'E') out.push_back(Key(host::PcKeyAfter(PcKey::kF1, s[3] - 'A'), 0));
    return Parse::kDone;
  }
  Params p;
  const Parse parse = ReadParams(s, 2, used, p);
  if (parse != Parse::kDone) return parse;
  // Sequences marked '?' are answers; each is consumed whether known or not, and none becomes a
  // key.
  if (p.prefix == '?') {
    if (p.final == 'c' && p.intermediates.empty()) out.push_back(Reply(ReplyKind::kAttributes));
    // A mode report such as CSI ? 2026 ; 2 $ y gives mode 2026 and value 2.
    if (p.final == 'y' && p.intermediates == "$") {
      TermInput r = Reply(ReplyKind::kMode);
      r.mode = p.at(0, 0);
      r.value = p.at(1, 0);
      out.push_back(r);
    }
    return Parse::kDone;
  }
  if (p.prefix != 0 || !p.intermediates.empty()) return Parse::kDone;
  // The modifier is the second parameter: CSI 1 ; 5 A is Ctrl+Up.
  const unsigned mods = ModsOf(p.at(1, 1));
  switch (p.final) {
    case 'n':
      if (p.at(0, 0) == 0 || p.at(0, 0) == 3) out.push_back(Reply(ReplyKind::kStatus));
      break;
    case 'Z': out.push_back(Key(PcKey::kTab, host::kModShift)); break;
    case '~':
      if (p.at(0, 0) == 27) {
        // xterm's modifyOtherKeys: CSI 27 ; modifiers ; character ~
        PcKey key;
        unsigned plain;
        // The character's own Shift joins the reported modifiers: CSI 27 ; 5 ; 97 ~ is Ctrl+A.
        if (CharacterKey(static_cast<char32_t>(p.at(2, 0)), key, plain)) out.push_back(Key(key, plain | mods));
      } else if (const PcKey key = TildeKey(p.at(0, 0)); key != PcKey::kNone) {
        out.push_back(Key(key, mods));
      }
      break;
    case 'u':
      if (p.at(0, 0) == kKittyPause) {
        out.push_back(Key(PcKey::kPause, mods));
      } else {
        PcKey key;
        unsigned plain;
        // The first parameter is the character: CSI 97 ; 5 u is Ctrl+A, and 65 would add Shift.
        if (CharacterKey(static_cast<char32_t>(p.at(0, 0)), key, plain)) out.push_back(Key(key, plain | mods));
      }
      break;
    default:
      // Any other final is a cursor, Home, End or F1..F4 letter, so CSI 1 ; 2 P is Shift+F1.
      if (const PcKey key = LetterKey(p.final); key != PcKey::kNone) out.push_back(Key(key, mods));
      break;
  }
  return Parse::kDone;
}

KeyDecoder::Parse KeyDecoder::ParseSs3(std::size_t& used, std::vector<TermInput>& out) const {
  const std::string_view s = held_;
  if (s.size() < 3) return Parse::kNeedMore;
  Params p;
  const Parse parse = ReadParams(s, 2, used, p);
  if (parse != Parse::kDone) return parse;
  // Old xterms put the modifier alone: SS3 5 P.
  const unsigned mods = ModsOf(p.count > 0 ? p.p[static_cast<std::size_t>(std::min(p.count, 8) - 1)] : 1);
  const char f = p.final;
  if (const PcKey key = LetterKey(f); key != PcKey::kNone) {
    out.push_back(Key(key, mods));
  } else if (f == 'M') {
    out.push_back(Key(PcKey::kKeypadEnter, mods));
  } else if (f >= 'p' && f <= 'y') {
    // Application keypad digits: 'p' is Keypad0 and each later letter the key after it in PcKey
    // order, reported with NumLock on.
    out.push_back(Key(host::PcKeyAfter(PcKey::kKeypad0, f - 'p'), mods | host::kModNumLock));
  } else {
    constexpr std::array<std::pair<char, PcKey>, 5> kKeypad{{{'j', PcKey::kKeypadMultiply},
                                                             {'k', PcKey::kKeypadPlus},
                                                             {'m', PcKey::kKeypadMinus},
                                                             {'n', PcKey::kKeypadPeriod},
                                                             {'o', PcKey::kKeypadDivide}}};
    for (const auto& [c, pad] : kKeypad) {
      // The keypad period is reported with NumLock as the digits are; the operator keys are not.
      if (c == f) out.push_back(Key(pad, mods | (pad == PcKey::kKeypadPeriod ? host::kModNumLock : 0u)));
    }
  }
  return Parse::kDone;
}

KeyDecoder::Parse KeyDecoder::ParseDcs(std::size_t& used, std::vector<TermInput>& out) const {
  const std::string_view s = held_;
  // Only a status string answer (DCS 0|1 $ r ... ST) is read as one; Esc P
  // before anything else is Alt+Shift+P.
  constexpr std::string_view kPrefix = "$r";
  // Bytes 2..4 must be '0' or '1', then '$', then 'r'; each is checked as soon as it has arrived.
  for (std::size_t i = 2; i < 5; ++i) {
    if (i >= s.size()) return Parse::kNeedMore;
    const bool fits = i == 2 ? (s[i] == '0' || s[i] == '1') : s[i] == kPrefix[i - 3];
    // Anything else after Esc P is Alt+Shift+P, and the bytes from index 2 on are read again.
    if (!fits) {
      used = 2;
      out.push_back(Key(PcKey::kP, host::kModShift | host::kModAlt));
      return Parse::kDone;
    }
  }
  for (std::size_t i = 5; i < s.size(); ++i) {
    const bool bel = s[i] == '\x07';
    // The string ends at BEL or at ST (Esc \); an Esc not yet followed by its second byte leaves
    // the answer unfinished.
    if (bel || (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '\\')) {
      TermInput r = Reply(ReplyKind::kStatusString);
      // value is the 0 or 1 after Esc P; text is what lies between "$r" and the terminator.
      r.value = s[2] - '0';
      r.text = std::string(s.substr(5, i - 5));
      out.push_back(r);
      used = bel ? i + 1 : i + 2;
      return Parse::kDone;
    }
  }
  // As in ReadParams, an unterminated answer is treated as bad only past kMaxSequence held bytes.
  return s.size() > kMaxSequence ? Parse::kBad : Parse::kNeedMore;
}

}  // namespace spindrel::terminal
