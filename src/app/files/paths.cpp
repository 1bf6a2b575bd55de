/*
 * Makes small stat and access checks on paths, and provides string helpers that find a parent
 * folder and strip trailing slashes.
 */
#include "app/files/paths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace spindrel::app {

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "//" becomes "/", because the loop always keeps at least one character.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  // For example, "a/b" gives "a", "/x" gives "/", and "x" gives ".".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool FolderWritable(const std::string& dir, std::string& error) {
  if (!IsFolder(dir)) {
    error = "the folder \"" + dir + "\" does not exist";
    return false;
  }
  // Making a file needs both: writing the folder and passing through it.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    error = "the folder \"" + dir + "\" is not writable";
    return false;
  }
  return true;
}

}  // namespace spindrel::app
