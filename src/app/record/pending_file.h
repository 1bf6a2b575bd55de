// A file that gets its name only when it is complete: written unnamed in
// its folder (O_TMPFILE) and linked under its name, after fsync, when it is
// committed; where the file system has no unnamed files, written under a
// temporary name beside it and renamed. A run that ends before (a failure,
// SIGKILL, a power cut) leaves no cut file under the name, and a file of
// that name that was there stays until the new one replaces it whole.
#pragma once

#include <string>

namespace spindrel::app {

class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // Discards the file unless it was committed.
  ~PendingFile();

  // Makes the file for `path`, open for reading and writing; false with a
  // reason.
  bool Open(const std::string& path, std::string& error);
  // Writes it to the disk and gives it its name, replacing a file of that
  // name; false with a reason (the file is then discarded).
  bool Commit(std::string& error);
  // Drops the file.
  void Discard();

  int fd() const { return fd_; }

 private:
  std::string name_;
  std::string tempPath_;  // the temporary name, where there are no unnamed files
  int fd_ = -1;
};

}  // namespace spindrel::app
