/*
 * Picks a recording's format from its path. A folder is recognised by a trailing slash or by an
 * existing folder; anything else is judged by a case-insensitive extension.
 */
#include "app/record/record_format.h"

#include <algorithm>
#include <cctype>

#include "app/files/paths.h"

namespace spindrel::app {

std::optional<RecordFormat> RecordFormatOf(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "the recording needs a file or folder name";
    return std::nullopt;
  }
  // Folders are checked first, so "clip.gif/", or an existing folder named clip.gif, means PNG
  // pictures.
  if (path.back() == '/' || IsFolder(path)) {
    return RecordFormat::kPngSequence;
  }
  std::string lower = path;
  // Goes through unsigned char so that bytes above 127 are valid input to tolower.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.ends_with(".gif")) return RecordFormat::kGif;
  if (lower.ends_with(".mp4")) return RecordFormat::kMp4;
  if (lower.ends_with(".mkv")) return RecordFormat::kMkv;
  if (lower.ends_with(".webm")) return RecordFormat::kWebm;
  error = "\"" + path +
          "\" should end in .gif, .mp4, .mkv or .webm, or name a folder (end it with /) for numbered PNG "
          "pictures";
  return std::nullopt;
}

}  // namespace spindrel::app
