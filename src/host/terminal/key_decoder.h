// Reads a terminal's input: keys as positions of the PC keyboard
// (host/pc_keyboard.h) with their modifiers, and the terminal's answers to
// the program's queries, which are taken out of the keys.
//
// Keys: printable characters by their place on a US keyboard (Shift where
// the character needs it), control characters as Ctrl with a letter (Tab,
// Enter, Backspace and Esc as themselves), Esc before a key as Alt, and the
// CSI and SS3 sequences of xterm, VT220, rxvt and the Linux console for the
// cursor and editing keys and F1..F12 with xterm's modifier parameter. An Esc
// alone (or Esc [ , Esc O, Esc P, which may begin a sequence) becomes a key
// once kLoneEscWait passes without more; the caller keeps the time and calls
// Expire when Deadline comes.
//
// Answers: the device status (CSI 0 n), the primary device attributes
// (CSI ? ... c), a mode report (CSI ? mode ; value $ y) and a status string
// (DCS 1 $ r ... ST).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "host/pc_keyboard.h"

namespace spindrel::terminal {

enum class ReplyKind { kStatus, kAttributes, kMode, kStatusString };

struct TermInput {
  bool isKey = true;
  // A key: its position and modifiers (host::PcMods bits).
  host::PcKey key = host::PcKey::kNone;
  unsigned mods = 0;
  // An answer.
  ReplyKind reply = ReplyKind::kStatus;
  int mode = 0;      // kMode: the mode asked about
  int value = 0;     // kMode: its state (0 not known ... 4 always off)
  std::string text;  // kStatusString: what the terminal said
};

class KeyDecoder {
 public:
  // How long an Esc waits for the rest of a sequence.
  static constexpr Nanos kLoneEscWait = 40 * kNanosPerMilli;
  // How long a longer sequence that has begun waits to be completed.
  static constexpr Nanos kSequenceWait = 1000 * kNanosPerMilli;
  static constexpr std::size_t kMaxSequence = 512;

  // Reads `bytes` that arrived at `now`, appending what they complete.
  void Feed(std::string_view bytes, Nanos now, std::vector<TermInput>& out);
  // When what is held becomes a key (or is dropped); kNever when nothing is.
  Nanos Deadline() const;
  // Past the deadline: an Esc held alone becomes a key.
  void Expire(Nanos now, std::vector<TermInput>& out);

  // How far reading a sequence got.
  enum class Parse { kDone, kNeedMore, kBad };

 private:
  Parse ParseOne(std::size_t& used, std::vector<TermInput>& out) const;
  Parse ParseCsi(std::size_t& used, std::vector<TermInput>& out) const;
  Parse ParseSs3(std::size_t& used, std::vector<TermInput>& out) const;
  Parse ParseDcs(std::size_t& used, std::vector<TermInput>& out) const;

  std::string held_;
  Nanos heldSince_ = 0;
};

// The position and modifiers of a character typed on a US keyboard (a
// printable one, or a control character); false for none.
bool CharacterKey(char32_t c, host::PcKey& key, unsigned& mods);

}  // namespace spindrel::terminal
