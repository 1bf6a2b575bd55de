// Where the demo keeps its cache files (--cache-dir): a folder as given, or the
// user's cache folder for the value "@user-cache", created when missing.
#pragma once

#include <string>

namespace spindrel::app {

// The value of --cache-dir that names the user's cache folder.
inline constexpr const char* kUserCacheValue = "@user-cache";

// The user's cache folder for the program: $XDG_CACHE_HOME/spindrel when that
// is an absolute path, otherwise ~/.cache/spindrel. Empty when there is no
// home folder to put it in.
std::string UserCacheFolder();

// Creates `folder` and any missing parents (mode 0700, as the user's cache
// folder should be). True when it exists as a folder afterwards; otherwise
// false with the reason in `error`.
bool MakeFolders(const std::string& folder, std::string& error);

// The folder for the machine's files from the value of --cache-dir: empty
// (the current directory) for an empty value, the user's cache folder for
// "@user-cache" (created when missing), the value itself otherwise. False
// with `error` when the user's cache folder has no home to live in. A folder
// that cannot be created is not an error here: the demo reports the failed
// file as DOS would, and `warning` says why.
bool ResolveCacheFolder(const std::string& value, std::string& folder, std::string& warning, std::string& error);

}  // namespace spindrel::app
