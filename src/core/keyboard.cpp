/*
 * Keeps typed keys in a fixed ring of kCapacity strokes, oldest at head_. When a key's character
 * is 0, Read returns that 0 and holds its scan code for the next read.
 */
#include "core/keyboard.h"

namespace spindrel {

bool Keyboard::Press(KeyStroke key) {
  // A full buffer drops the key, and the listener is not told of it.
  if (count_ == kCapacity) return false;
  ring_[(head_ + count_) % kCapacity] = key;
  ++count_;
  if (listener_ != nullptr) listener_->KeyEntered(key);
  return true;
}

std::uint8_t Keyboard::Read() {
  if (scanDue_) {
    scanDue_ = false;
    return scan_;
  }
  if (count_ == 0) return 0;
  const KeyStroke key = ring_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  if (key.ch == 0) {
    scanDue_ = true;
    scan_ = key.scan;
  }
  return key.ch;
}

void Keyboard::Flush() {
  head_ = 0;
  count_ = 0;
  scanDue_ = false;
  breakPending_ = false;
}

}  // namespace spindrel
