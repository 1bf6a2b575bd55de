/*
 * Gives DOS-style file access on top of POSIX calls. Every failure goes through Fail, which
 * abandons the file and then raises the run-time error with a DOS number, so no call here returns
 * on error. A create writes to an unnamed O_TMPFILE file in the target folder, or else to a
 * mkostemp file named after the target; CloseFile syncs it and only then links or renames it to
 * its real name. Attach records each open file with the machine in g_pc, and CloseFile or
 * AbandonFile removes it again, so files still open can be abandoned at shutdown.
 */
#include "core/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/machine.h"
#include "core/runtime_error.h"

namespace spindrel {
namespace {

std::string Describe(const DosFile& file, const char* what, int err) {
  return "\"" + file.name + "\": " + what + ": " + std::strerror(err);
}

// Abandoning before the report removes a half-written created file and drops it from the machine's
// list, since RuntimeError does not return.
[[noreturn]] void Fail(DosFile& file, int number, const CallSite& loc, const std::string& why) {
  AbandonFile(file);
  RuntimeError(number, ErrorSite::From(loc), why);
}

void Attach(DosFile& file, int fd, std::string_view name) {
  file.fd = fd;
  file.name = name;
  if (g_pc != nullptr) g_pc->TrackFile(&file);
}

}  // namespace

// A DosFile destroyed without CloseFile discards its data rather than putting a partial file in
// place.
DosFile::~DosFile() { AbandonFile(*this); }

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EBADF: return 6;
    default: return 5;  // access denied: EACCES, EPERM, EROFS, EISDIR, ...
  }
}

// Folder "data" or "data/" with name "a.dat" both give "data/a.dat"; "/tmp/a.dat" and an empty
// name stay as given.
std::string ResolveFileName(std::string_view name) {
  if (g_pc == nullptr || g_pc->fileFolder.empty() || name.empty() || name.front() == '/') return std::string(name);
  const std::string& folder = g_pc->fileFolder;
  return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

bool FileExists(std::string_view name) {
  struct stat st {};
  return ::stat(ResolveFileName(name).c_str(), &st) == 0;
}

void OpenFile(DosFile& file, std::string_view name, FileAccess access, CallSite loc) {
  // Reusing a DosFile first discards whatever it held; the name is set before opening so a failure
  // message can quote the path.
  AbandonFile(file);
  const std::string path = ResolveFileName(name);
  file.name = path;
  const int fd = ::open(path.c_str(), (access == FileAccess::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    Fail(file, DosErrorFromErrno(err), loc, Describe(file, "cannot open", err));
  }
  struct stat st {};
  // Opening a directory read-only succeeds on POSIX, so it is refused here after the open.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    Fail(file, 5, loc, "\"" + path + "\" is a directory, not a file");
  }
  Attach(file, fd, path);
}

namespace {

// The folder a file name lies in, for an unnamed file beside it.
std::string FolderOf(std::string_view name) {
  // "a.dat" gives ".", "/a.dat" gives "/", and "x/y/a.dat" gives "x/y".
  const auto slash = name.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(name.substr(0, slash));
}

// An unnamed file in the folder of `name`, or -1 where the file system has no
// such files (or /proc, through which it is named later, is missing).
int OpenUnnamed(std::string_view name) {
#ifdef O_TMPFILE
  // NameUnnamed links the file through /proc/self/fd, so without that directory the temporary-name
  // path is taken instead.
  if (::access("/proc/self/fd", X_OK) != 0) return -1;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return ::open(FolderOf(name).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666 & ~mask);
#else
  (void)name;
  return -1;
#endif
}

// Gives the unnamed file its name, replacing a file of that name. Returns 0
// or the errno of the failure.
int NameUnnamed(const DosFile& file) {
  const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
  // linkat never replaces an existing name, so EEXIST means a file of that name is already there.
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != EEXIST) return errno;
  // A file of that name is there: link beside it and rename over it.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Names such as a.dat.1234-0 are tried until one is free; rename then replaces the target in
    // one step.
    const std::string temp = file.name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    if (::rename(temp.c_str(), file.name.c_str()) == 0) return 0;
    const int err = errno;
    ::unlink(temp.c_str());
    return err;
  }
  return EEXIST;
}

}  // namespace

void CreateFile(DosFile& file, std::string_view plainName, CallSite loc) {
  AbandonFile(file);
  const std::string name = ResolveFileName(plainName);
  file.name = name;
  if (const int fd = OpenUnnamed(name); fd >= 0) {
    Attach(file, fd, name);
    file.unnamed = true;
    return;
  }
  // mkostemp overwrites the six X's in the buffer with a unique suffix, so afterwards the buffer
  // holds the real temporary path that is kept in tempPath.
  std::string temp = name + ".XXXXXX";
  std::vector<char> buf(temp.begin(), temp.end());
  buf.push_back('\0');
  const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // A create makes the file itself: "not found" can only mean the folder
    // it goes in, which DOS reports as path not found.
    Fail(file, err == ENOENT ? 3 : DosErrorFromErrno(err), loc, Describe(file, "cannot create", err));
  }
  // mkostemp creates the file with mode 0600; this gives it the mode an ordinary create would have
  // under the current umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  Attach(file, fd, name);
  file.tempPath = buf.data();
}

void ReadBlock(DosFile& file, std::uint8_t* buffer, std::size_t count, CallSite loc) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(file.fd, buffer + done, count - done);
    // An interrupted read is retried; a read of 0 bytes means end of file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      Fail(file, 100, loc, Describe(file, "cannot read", err));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  // A 700-byte file read for 768 bytes reports "holds only 700 bytes, 768 are needed".
  if (done < count) {
    std::string why =
        "\"" + file.name + "\" holds only " + std::to_string(done) + " bytes, " + std::to_string(count) + " are needed";
    if (!file.shortReadHint.empty()) why += "; " + file.shortReadHint;
    Fail(file, 100, loc, why);
  }
}

void WriteBlock(DosFile& file, const std::uint8_t* buffer, std::size_t count, CallSite loc) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(file.fd, buffer + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes is treated as a full disk, so the loop cannot spin.
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      Fail(file, 101, loc,
           Describe(file,
                    ("could write only " + std::to_string(done) + " of " + std::to_string(count) + " bytes").c_str(),
                    err));
    }
    done += static_cast<std::size_t>(n);
  }
}

void CloseFile(DosFile& file, CallSite loc) {
  if (file.fd < 0) return;
  if (file.unnamed || !file.tempPath.empty()) {
    // The data must reach the disk before the file takes its name.
    if (::fsync(file.fd) != 0) {
      const int err = errno;
      Fail(file, 101, loc, Describe(file, "cannot write", err));
    }
    const int err =
        file.unnamed ? NameUnnamed(file) : (::rename(file.tempPath.c_str(), file.name.c_str()) == 0 ? 0 : errno);
    if (err != 0) Fail(file, DosErrorFromErrno(err), loc, Describe(file, "cannot put in place", err));
    // The flags are cleared only after naming succeeded, so a failure above still lets Fail remove
    // the temporary file.
    file.unnamed = false;
    file.tempPath.clear();
  }
  ::close(file.fd);
  file.fd = -1;
  if (g_pc != nullptr) g_pc->UntrackFile(&file);
}

void AbandonFile(DosFile& file) {
  // A file already closed, or never opened, is left as it is.
  if (file.fd < 0) return;
  ::close(file.fd);  // an unnamed file goes with it
  file.fd = -1;
  file.unnamed = false;
  if (!file.tempPath.empty()) {
    ::unlink(file.tempPath.c_str());
    file.tempPath.clear();
  }
  if (g_pc != nullptr) g_pc->UntrackFile(&file);
}

}  // namespace spindrel
