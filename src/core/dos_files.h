// Files in the virtual PC's current folder (`Machine::fileFolder`, by default
// the process's current directory), DOS style: every operation that fails ends
// the program with the run-time error report (2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 100 short read, 101 short
// write), so callers never see an error.
//
// A created file is written as an unnamed file in the same directory (or,
// where the system has none, under a temporary name) and given its name when
// it is closed, after all its data reached the disk: a full disk, a kill or a
// power cut never leaves a partial file under the real name, and a kill
// leaves no stray file either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/call_site.h"

namespace spindrel {

enum class FileAccess { kRead, kReadWrite };

struct DosFile {
  int fd = -1;
  std::string name;      // as opened: a relative name with the current folder before it
  std::string tempPath;  // while a created file is being written under a temporary name
  bool unnamed = false;  // while a created file is being written without a name
  // Added to the explanation of a short read, e.g. what deleting the file does.
  std::string shortReadHint;
  DosFile() = default;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();
};

// A name as the system finds it: a relative name within the machine's
// current folder, when it has one; any other name as it stands.
std::string ResolveFileName(std::string_view name);

// A directory search with every attribute: files and directories match.
bool FileExists(std::string_view name);

// Opens an existing file at its start. A directory is refused (error 5).
void OpenFile(DosFile& file, std::string_view name, FileAccess access, CallSite loc = CallSite::Current());
// Creates the file (replacing one of that name when it is closed).
void CreateFile(DosFile& file, std::string_view name, CallSite loc = CallSite::Current());
// Reads exactly `count` bytes; fewer ends the program with error 100.
void ReadBlock(DosFile& file, std::uint8_t* buffer, std::size_t count, CallSite loc = CallSite::Current());
// Writes exactly `count` bytes; fewer ends the program with error 101.
void WriteBlock(DosFile& file, const std::uint8_t* buffer, std::size_t count, CallSite loc = CallSite::Current());
void CloseFile(DosFile& file, CallSite loc = CallSite::Current());
// Closes without finishing: a created file that was not closed is removed.
void AbandonFile(DosFile& file);

// The DOS error number for a refused open or create.
int DosErrorFromErrno(int err);

}  // namespace spindrel
