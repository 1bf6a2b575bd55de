/*
 * Parses key scripts. ParseKeyScript drops a leading UTF-8 byte order mark, splits the text at
 * newlines and hands each line to ParseKeyScriptLine with an origin "name:number". That function
 * strips a comment, reads the time with ParseWhen, then reads keys: quoted text, Ctrl-Break, a
 * lone stop, or names looked up by KeyByName. The first failing line ends parsing with an error
 * that begins with its origin; lines parsed before it stay in out.
 */
#include "app/cli/key_script.h"

#include <cctype>

#include "core/keys.h"

namespace spindrel::app {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

bool ParseKeyScriptLine(std::string_view line, std::string_view origin, std::vector<ScriptLine>& out,
                        std::string& error) {
  // Strip a comment that is not inside a quoted string.
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A '#' after an odd number of quotes is text, so `1s "a#b"` keeps its whole string.
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '#' && !quoted) {
      line = line.substr(0, i);
      break;
    }
  }
  std::size_t pos = 0;
  auto skipSpace = [&] {
    while (pos < line.size() && IsSpace(line[pos])) ++pos;
  };
  skipSpace();
  // A blank or comment-only line is accepted but adds no entry.
  if (pos == line.size()) return true;
  const std::size_t start = pos;
  while (pos < line.size() && !IsSpace(line[pos])) ++pos;
  ScriptLine entry;
  entry.origin = origin;
  std::string why;
  const auto when = ParseWhen(line.substr(start, pos - start), false, why);
  if (!when) {
    error = std::string(origin) + ": " + why;
    return false;
  }
  entry.when = *when;
  for (skipSpace(); pos < line.size(); skipSpace()) {
    if (line[pos] == '"') {
      const auto close = line.find('"', pos + 1);
      if (close == std::string_view::npos) {
        error = std::string(origin) + ": unterminated \"text\"";
        return false;
      }
      // Each character is looked up as a one-character key name; an empty "" adds no keys.
      for (char c : line.substr(pos + 1, close - pos - 1)) {
        const auto key = KeyByName(std::string_view(&c, 1));
        if (!key) {
          error = std::string(origin) + ": cannot type character code " +
                  std::to_string(static_cast<unsigned char>(c)) + " in \"text\"";
          return false;
        }
        entry.keys.push_back(ScriptKey{false, *key});
      }
      pos = close + 1;
      // The closing quote must be followed by a blank or the line's end, so `"ab"c` is refused.
      if (pos < line.size() && !IsSpace(line[pos])) {
        error = std::string(origin) + ": expected a blank after \"text\"";
        return false;
      }
      continue;
    }
    const std::size_t kstart = pos;
    while (pos < line.size() && !IsSpace(line[pos])) ++pos;
    const std::string_view name = line.substr(kstart, pos - kstart);
    if (name == "stop") {
      skipSpace();
      // Keys before stop or any word after it make an error.
      if (!entry.keys.empty() || pos < line.size()) {
        error = std::string(origin) + ": \"stop\" stands alone after the time";
        return false;
      }
      entry.stop = true;
      break;
    }
    if (name == "Ctrl-Break") {
      entry.keys.push_back(ScriptKey{true, {}});
      continue;
    }
    const auto key = KeyByName(name);
    if (!key) {
      error = std::string(origin) + ": unknown key \"" + std::string(name) +
              "\" (keys: Esc Enter Space Tab Backspace Up Down Left Right Home End PgUp PgDn Ins Del F1..F12 "
              "Ctrl-A..Ctrl-Z Alt-A..Alt-Z Ctrl-Break, Code-C-S, a printable character, \"text\"; or stop)";
      return false;
    }
    entry.keys.push_back(ScriptKey{false, *key});
  }
  if (entry.keys.empty() && !entry.stop) {
    error = std::string(origin) + ": no keys after the time";
    return false;
  }
  out.push_back(std::move(entry));
  return true;
}

bool ParseKeyScript(std::string_view text, std::string_view origin, std::vector<ScriptLine>& out, std::string& error) {
  // Some editors begin a file they save with a byte order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int number = 0;
  while (!text.empty()) {
    ++number;
    const auto nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    // A final newline leaves the text empty, so "1s a\n" is one line, not two.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // Blank and comment lines are counted too, so the number is the line's place in the file.
    if (!ParseKeyScriptLine(line, std::string(origin) + ":" + std::to_string(number), out, error)) return false;
  }
  return true;
}

}  // namespace spindrel::app
