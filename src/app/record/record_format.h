// What a recording's path asks for: a GIF, a video (FFmpeg's libraries), or a
// folder of numbered PNG pictures.
#pragma once

#include <optional>
#include <string>

namespace spindrel::app {

enum class RecordFormat { kGif, kPngSequence, kMp4, kMkv, kWebm };

// ".gif", ".mp4", ".mkv", ".webm" (any case), or a folder: a path that ends in
// '/' or names an existing folder. nullopt with a reason in `error` otherwise.
std::optional<RecordFormat> RecordFormatOf(const std::string& path, std::string& error);

inline bool IsVideo(RecordFormat f) {
  return f == RecordFormat::kMp4 || f == RecordFormat::kMkv || f == RecordFormat::kWebm;
}

}  // namespace spindrel::app
