// Key scripts: one line per moment, "WHEN KEY [KEY ...]", '#' starts a comment.
// Keys are named as in core/keys.h, or Ctrl-Break, or "text" to type a string.
// "WHEN stop" ends the run at WHEN, as --until does (a saved session that was
// ended from outside the demo, by the window's close or a signal, ends so).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/cli/when.h"
#include "core/keyboard.h"

namespace spindrel::app {

struct ScriptKey {
  bool isBreak = false;
  KeyStroke key{};
};

struct ScriptLine {
  When when;
  std::vector<ScriptKey> keys;
  bool stop = false;   // "WHEN stop": no keys, the run ends at WHEN
  std::string origin;  // "file:line" for messages
};

// Parses a whole script. On a bad line returns false with `error` naming the
// origin and line number.
bool ParseKeyScript(std::string_view text, std::string_view origin, std::vector<ScriptLine>& out, std::string& error);
// Parses one line (no comment handling beyond '#'). Empty lines give no entry.
bool ParseKeyScriptLine(std::string_view line, std::string_view origin, std::vector<ScriptLine>& out,
                        std::string& error);

}  // namespace spindrel::app
