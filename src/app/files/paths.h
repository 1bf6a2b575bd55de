// Checks on the files and folders the program writes to.
#pragma once

#include <string>

namespace spindrel::app {

// True when something (a file, a folder, ...) exists under `path`.
bool PathExists(const std::string& path);
// True when `path` is a folder (or a link to one).
bool IsFolder(const std::string& path);
// The path without its trailing slashes ("/" stays "/").
std::string WithoutTrailingSlashes(std::string path);
// The folder a file named by `path` goes into: "." for a bare name, "/" for
// a name directly under the root.
std::string ParentOf(const std::string& path);
// True when `dir` is a folder the program can make files in; otherwise false
// with "the folder "DIR" does not exist" or "... is not writable" in `error`.
bool FolderWritable(const std::string& dir, std::string& error);

}  // namespace spindrel::app
