// The BIOS keyboard buffer: keys typed ahead wait in order, up to 15 of them
// like the PC's; further keys are dropped. A key without a character is read
// as 0 and then its scan code.
#pragma once

#include <array>
#include <cstdint>

namespace spindrel {

struct KeyStroke {
  std::uint8_t ch;    // character code, 0 for a key without one
  std::uint8_t scan;  // scan code, returned by the second read when ch is 0
};

// Told of every key that enters the buffer (and of Ctrl-Break), e.g. to
// save a session's keys.
class KeyListener {
 public:
  virtual ~KeyListener() = default;
  virtual void KeyEntered(KeyStroke key) = 0;
  virtual void BreakEntered() = 0;
};

class Keyboard {
 public:
  static constexpr int kCapacity = 15;

  // Types a key. Returns false (and drops the key) when the buffer is full.
  bool Press(KeyStroke key);
  bool Press(std::uint8_t ch, std::uint8_t scan) { return Press(KeyStroke{ch, scan}); }
  // Ctrl-Break: acted on by the next key read.
  void Break() {
    breakPending_ = true;
    if (listener_ != nullptr) listener_->BreakEntered();
  }
  bool breakPending() const { return breakPending_; }

  // A key (or the scan code still due from a key that gave 0) is waiting.
  bool Waiting() const { return scanDue_ || count_ > 0 || breakPending_; }
  // Number of keys in the buffer (not counting a scan code still due).
  int size() const { return count_; }
  // Reads one code; call only when Waiting() and no break is pending.
  std::uint8_t Read();
  // Discards every waiting key and a pending break.
  void Flush();

  // nullptr for none.
  void SetListener(KeyListener* listener) { listener_ = listener; }

 private:
  std::array<KeyStroke, kCapacity> ring_{};
  int head_ = 0;
  int count_ = 0;
  bool scanDue_ = false;
  std::uint8_t scan_ = 0;
  bool breakPending_ = false;
  KeyListener* listener_ = nullptr;
};

}  // namespace spindrel
