/*
 * Parses and formats the times the command line uses. A When is either the exit moment, the start
 * of a scene plus an optional offset, or a plain offset from the start. Every offset comes from
 * ParseDuration in nanoseconds. Scene names are checked and listed from the one kSceneNames table.
 */
#include "app/cli/when.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace spindrel::app {

bool IsSceneName(std::string_view name) {
  return std::find(std::begin(kSceneNames), std::end(kSceneNames), name) != std::end(kSceneNames);
}

std::string SceneNameList() {
  std::string list;
  for (const std::string_view name : kSceneNames) {
    if (!list.empty()) list += ' ';
    list += name;
  }
  return list;
}

// Truncates to microseconds: 1.5 s gives "1.500000".
std::string FormatSeconds(Nanos t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld.%06lld", static_cast<long long>(t / kNanosPerSecond),
                static_cast<long long>((t % kNanosPerSecond) / 1000));
  return buf;
}

std::optional<Nanos> ParseDuration(std::string_view s) {
  Nanos unit;
  // "ms" is tested before "s" because "250ms" also ends in 's'.
  if (s.ends_with("ms")) {
    unit = kNanosPerMilli;
    s.remove_suffix(2);
  } else if (s.ends_with("s")) {
    unit = kNanosPerSecond;
    s.remove_suffix(1);
  } else {
    return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  Nanos whole = 0;
  std::size_t i = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    whole = whole * 10 + (s[i] - '0');
    // Capping the whole part at 1e9 keeps whole * unit at most 1e18 ns for seconds.
    if (whole > 1'000'000'000) return std::nullopt;
  }
  // At least one digit must come before any point: ".5s", "-1s" and "s" are all refused.
  if (i == 0) return std::nullopt;
  Nanos result = whole * unit;
  if (i < s.size()) {
    if (s[i] != '.' || i + 1 == s.size()) return std::nullopt;
    Nanos scale = unit;
    // Each fraction digit is worth a tenth of the previous one. For "1.25s": 1e9, plus 2 × 1e8,
    // plus 5 × 1e7, gives 1.25e9. Once scale reaches 0, further digits add nothing.
    for (++i; i < s.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
      scale /= 10;
      result += (s[i] - '0') * scale;
    }
  }
  return result;
}

std::optional<When> ParseWhen(std::string_view s, bool allowExit, std::string& error) {
  When w;
  w.text = s;
  if (s == "exit") {
    if (!allowExit) {
      error = "\"exit\" is a time only for snapshots";
      return std::nullopt;
    }
    w.kind = When::Kind::kExit;
    return w;
  }
  // A leading letter chooses the scene form. "exit" has already been handled above.
  if (!s.empty() && std::isalpha(static_cast<unsigned char>(s[0]))) {
    const auto plus = s.find('+');
    const std::string_view name = s.substr(0, plus);
    if (!IsSceneName(name)) {
      error = "unknown scene \"" + std::string(name) + "\" (scenes: " + SceneNameList() + ")";
      return std::nullopt;
    }
    w.kind = When::Kind::kScene;
    w.scene = name;
    if (plus != std::string_view::npos) {
      // Only the text after the first '+' is parsed as a duration. "plasma+" leaves it empty, and
      // it is refused.
      const auto d = ParseDuration(s.substr(plus + 1));
      if (!d) {
        error = "bad time \"" + std::string(s) + "\" (write e.g. " + std::string(name) + "+1.5s)";
        return std::nullopt;
      }
      w.offset = *d;
    }
    return w;
  }
  // Anything else must be a plain duration from the start, such as "12.5s" or "250ms".
  const auto d = ParseDuration(s);
  if (!d) {
    error = "bad time \"" + std::string(s) + "\" (write e.g. 12.5s, 250ms, plasma or plasma+1.5s)";
    return std::nullopt;
  }
  w.offset = *d;
  return w;
}

}  // namespace spindrel::app
