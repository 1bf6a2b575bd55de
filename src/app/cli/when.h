// A moment of a run, as key scripts, snapshots and stop times name it:
// "12.5s", "250ms" (virtual time since start), "SCENE" or "SCENE+1.5s"
// (relative to the first start of that scene), or "exit".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"

namespace spindrel::app {

struct When {
  enum class Kind { kAbsolute, kScene, kExit };
  Kind kind = Kind::kAbsolute;
  Nanos offset = 0;   // since start, or since the scene's start
  std::string scene;  // for kScene
  std::string text;   // as written, for messages
};

// The scene names, in the order the demo plays them.
inline constexpr std::string_view kSceneNames[] = {"signature", "title",  "one",   "orbit1", "three",  "orbit2",
                                                   "plasma",    "mandel", "intro", "toy",    "credits"};

bool IsSceneName(std::string_view name);
// The scene names in order, separated by spaces (for help and error texts).
std::string SceneNameList();

// "12.345678": virtual seconds with six decimals, as the trace writes them.
std::string FormatSeconds(Nanos t);
// Parses "12.5s" / "250ms"; nullopt when malformed.
std::optional<Nanos> ParseDuration(std::string_view s);
// Parses a WHEN; on failure returns nullopt and sets `error`.
std::optional<When> ParseWhen(std::string_view s, bool allowExit, std::string& error);

}  // namespace spindrel::app
