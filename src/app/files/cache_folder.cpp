/*
 * Picks the folder for the cache files. UserCacheFolder builds the path from the environment or
 * the password database, MakeFolders creates it one level at a time, and ResolveCacheFolder ties
 * the two to the --cache-dir value.
 */
#include "app/files/cache_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace spindrel::app {

std::string UserCacheFolder() {
  // Relative paths in the XDG variables are to be ignored.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/spindrel";
  }
  std::string home;
  // HOME is used only when it is absolute; otherwise the home folder comes from the password entry
  // of the real user id.
  if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid());
             pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/') {
    home = pw->pw_dir;
  }
  if (home.empty()) return {};
  if (home.back() != '/') home += '/';
  return home + ".cache/spindrel";
}

bool MakeFolders(const std::string& folder, std::string& error) {
  // Each prefix ending before a slash, then the whole path.
  for (std::size_t end = 1; end <= folder.size(); ++end) {
    if (end < folder.size() && folder[end] != '/') continue;
    const std::string prefix = folder.substr(0, end);
    if (::mkdir(prefix.c_str(), 0700) == 0) continue;
    const int err = errno;
    struct stat st {};
    // A name that exists but is not a folder is reported as ENOTDIR rather than EEXIST.
    if (err == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    error = "cannot create the folder \"" + prefix + "\": " + std::strerror(err == EEXIST ? ENOTDIR : err);
    return false;
  }
  return true;
}

bool ResolveCacheFolder(const std::string& value, std::string& folder, std::string& warning, std::string& error) {
  warning.clear();
  if (value != kUserCacheValue) {
    folder = value;
    return true;
  }
  folder = UserCacheFolder();
  if (folder.empty()) {
    error = "--cache-dir @user-cache: neither XDG_CACHE_HOME nor HOME names a folder";
    return false;
  }
  // The result is ignored: a failure only fills `warning`, and the run goes on.
  MakeFolders(folder, warning);
  return true;
}

}  // namespace spindrel::app
