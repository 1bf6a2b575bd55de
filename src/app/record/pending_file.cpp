/*
 * Makes a file that appears under its name only once it is committed. Open makes either an unnamed
 * O_TMPFILE file in the target's folder or a mkostemp file beside it. The caller writes through
 * fd(). Commit then fsyncs and renames the temporary file, or links the unnamed one through
 * /proc/self/fd. Discard closes the descriptor and removes any temporary name, and the destructor
 * calls it.
 */
#include "app/record/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace spindrel::app {
namespace {

// For example, "a/b.mp4" gives "a", "b.mp4" gives "." and "/b.mp4" gives "/".
std::string FolderOf(const std::string& name) {
  const auto slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

mode_t CreationMode() {
  // umask can only be read by setting it, so the old mask is put back at once. With mask 022 the
  // mode is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

PendingFile::~PendingFile() { Discard(); }

bool PendingFile::Open(const std::string& path, std::string& error) {
  Discard();
  name_ = path;
#ifdef O_TMPFILE
  // Commit links the unnamed file through /proc/self/fd, so O_TMPFILE is tried only where that
  // path is reachable.
  if (::access("/proc/self/fd", X_OK) == 0) {
    fd_ = ::open(FolderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, CreationMode());
    if (fd_ >= 0) return true;
  }
#endif
  // mkostemp replaces the trailing XXXXXX in place. The file it makes has mode 0600, so fchmod
  // then sets the usual creation mode.
  std::string temp = path + ".XXXXXX";
  std::vector<char> buf(temp.begin(), temp.end());
  buf.push_back('\0');
  fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error = std::strerror(errno);
    return false;
  }
  ::fchmod(fd_, CreationMode());
  tempPath_ = buf.data();
  return true;
}

bool PendingFile::Commit(std::string& error) {
  if (fd_ < 0) {
    error = "the file is not open";
    return false;
  }
  // Syncing before naming means the name never points at data still unwritten.
  int err = ::fsync(fd_) == 0 ? 0 : errno;
  if (err == 0 && !tempPath_.empty()) {
    err = ::rename(tempPath_.c_str(), name_.c_str()) == 0 ? 0 : errno;
    if (err == 0) tempPath_.clear();
  } else if (err == 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // AT_SYMLINK_FOLLOW links the file that the /proc entry refers to. linkat refuses a name that
    // already exists with EEXIST.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      err = errno;
      // A file of that name is there: link beside it and rename over it.
      for (int attempt = 0; err == EEXIST && attempt < 100; ++attempt) {
        // The pid and attempt number make a fresh name for each try, at most 100 tries. rename
        // then replaces the old file in a single step.
        const std::string temp = name_ + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
          err = errno;
          continue;
        }
        err = ::rename(temp.c_str(), name_.c_str()) == 0 ? 0 : errno;
        if (err != 0) ::unlink(temp.c_str());
      }
    }
  }
  if (err != 0) {
    error = std::string("cannot put the file in place: ") + std::strerror(err);
    Discard();
    return false;
  }
  ::close(fd_);
  fd_ = -1;
  return true;
}

void PendingFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

}  // namespace spindrel::app
