/*
 * Converts between key-script names and key strokes. KeyByName tries the Code-C-S form, the name
 * table, Del, F-keys, Ctrl- and Alt- names, and last a single printable character. KeyName tries
 * candidate names in a fixed order and keeps the first one that KeyByName reads back as both codes
 * of the key, ending with Code-C-S, which matches every stroke.
 */
#include "core/keys.h"

#include <array>
#include <cctype>

namespace spindrel {
namespace {

// Scan codes of the letter keys A..Z.
constexpr std::array<std::uint8_t, 26> kLetterScan{30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                   49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

struct NamedKey {
  std::string_view name;
  KeyStroke key;
};

// Lookup is by exact, case-sensitive name: "esc" is not found here and, being longer than one
// character, is not found at all.
constexpr std::array<NamedKey, 14> kNamed{{
    {"Esc", {kEsc, 1}},
    {"Enter", {kEnter, 28}},
    {"Space", {32, 57}},
    {"Tab", {kTab, 15}},
    {"Backspace", {kBackspace, 14}},
    {"Up", {0, kScanUp}},
    {"Down", {0, kScanDown}},
    {"Left", {0, kScanLeft}},
    {"Right", {0, kScanRight}},
    {"Home", {0, kScanHome}},
    {"End", {0, kScanEnd}},
    {"PgUp", {0, kScanPgUp}},
    {"PgDn", {0, kScanPgDn}},
    {"Ins", {0, kScanIns}},
}};

// "Code-C-S": a character code and a scan code, 0..255 each, in decimal.
std::optional<KeyStroke> RawKey(std::string_view name) {
  // "Code-0-84" gives {0, 84}; "Code-0-84x", "Code-0-" and "Code-300-1" give nothing.
  if (!name.starts_with("Code-")) return std::nullopt;
  name.remove_prefix(5);
  int values[2] = {0, 0};
  for (int part = 0; part < 2; ++part) {
    std::size_t digits = 0;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) {
      values[part] = values[part] * 10 + (name[digits] - '0');
      // This is checked after every digit, so a fourth digit is refused even when leading zeros
      // keep the value small, as in Code-0007-1.
      if (++digits > 3 || values[part] > 255) return std::nullopt;
    }
    if (digits == 0) return std::nullopt;
    name.remove_prefix(digits);
    if (part == 0) {
      if (!name.starts_with('-')) return std::nullopt;
      name.remove_prefix(1);
    }
  }
  if (!name.empty()) return std::nullopt;
  return KeyStroke{static_cast<std::uint8_t>(values[0]), static_cast<std::uint8_t>(values[1])};
}

}  // namespace

std::uint8_t LetterScanCode(char c) {
  if (std::isalpha(static_cast<unsigned char>(c))) {
    return kLetterScan[std::toupper(static_cast<unsigned char>(c)) - 'A'];
  }
  // Digits 1..9 are scan codes 2..10 and 0 is 11, following the order of the top row.
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(2 + (c - '1'));
  if (c == '0') return 11;
  return 0;
}

std::uint8_t AltScanCode(char c) {
  if (std::isalpha(static_cast<unsigned char>(c))) return LetterScanCode(c);
  // '1' gives 120, '9' gives 128 and '0' gives 129; Alt with a letter keeps the plain letter's
  // scan code.
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(120 + (c - '1'));
  if (c == '0') return 129;
  return 0;
}

std::optional<KeyStroke> KeyByName(std::string_view name) {
  if (auto raw = RawKey(name)) return raw;
  for (const NamedKey& k : kNamed) {
    if (k.name == name) return k.key;
  }
  if (name == "Del") return KeyStroke{0, kScanDel};
  if (name.size() >= 2 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    int n = 0;
    // The number is built digit by digit and refused once above 12, so F13 and F123 fail; F0 fails
    // below.
    for (char c : name.substr(1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      n = n * 10 + (c - '0');
      if (n > 12) return std::nullopt;
    }
    if (n >= 1 && n <= 10) return KeyStroke{0, static_cast<std::uint8_t>(kScanF1 + n - 1)};
    if (n == 11) return KeyStroke{0, kScanF11};
    if (n == 12) return KeyStroke{0, kScanF12};
    return std::nullopt;
  }
  if (name.size() == 6 && name.starts_with("Ctrl-") && std::isalpha(static_cast<unsigned char>(name[5]))) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(name[5])));
    // The character code is the letter's place in the alphabet: Ctrl-A is 1, and Ctrl-q is 17 with
    // scan code 16.
    return KeyStroke{static_cast<std::uint8_t>(u - 'A' + 1), LetterScanCode(u)};
  }
  if (name.size() == 5 && name.starts_with("Alt-")) {
    const std::uint8_t s = AltScanCode(name[4]);
    if (s != 0) return KeyStroke{0, s};
    return std::nullopt;
  }
  if (name.size() == 1 && name[0] >= 32 && name[0] < 127) {
    // Punctuation gets scan code 0, so "!" is {33, 0}; a letter in either case gets its key's scan
    // code.
    return KeyStroke{static_cast<std::uint8_t>(name[0]), LetterScanCode(name[0])};
  }
  return std::nullopt;
}

std::string KeyName(KeyStroke key) {
  const auto same = [&key](std::string_view name) {
    const auto k = KeyByName(name);
    return k && k->ch == key.ch && k->scan == key.scan;
  };
  for (const NamedKey& k : kNamed) {
    if (same(k.name)) return std::string(k.name);
  }
  if (same("Del")) return "Del";
  if (key.ch >= 33 && key.ch < 127 && key.ch != '"' && key.ch != '#') {
    const std::string one(1, static_cast<char>(key.ch));
    // {'a', 30} is named "a", but {'a', 0} fails this check and falls through to Code-97-0.
    if (same(one)) return one;
  }
  for (int n = 1; n <= 12; ++n) {
    const std::string f = "F" + std::to_string(n);
    if (same(f)) return f;
  }
  // Ctrl comes before Alt for each letter; the two never share codes, since Ctrl names carry a
  // character and Alt names carry none.
  for (char c = 'A'; c <= 'Z'; ++c) {
    for (const char* prefix : {"Ctrl-", "Alt-"}) {
      const std::string name = prefix + std::string(1, c);
      if (same(name)) return name;
    }
  }
  for (char c = '0'; c <= '9'; ++c) {
    const std::string name = "Alt-" + std::string(1, c);
    if (same(name)) return name;
  }
  // For example, {33, 2} becomes Code-33-2, because "!" reads back with scan code 0.
  return "Code-" + std::to_string(key.ch) + "-" + std::to_string(key.scan);
}

}  // namespace spindrel
