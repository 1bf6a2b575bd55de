// Fuzz target: console fonts, decoded from memory and loaded from a file
// (gzip-compressed or plain, as the loader finds it).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/files/console_font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using spindrel::app::Font8x16;
  const std::vector<std::uint8_t> bytes(data, data + size);
  Font8x16 font{};
  std::string error;
  if (!spindrel::app::DecodePsf(bytes, font, error) && error.empty()) std::abort();

  // The same bytes as a file: the loader inflates them when they are gzip.
  static const int fd = ::memfd_create("font", 0);
  if (fd < 0) std::abort();
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) std::abort();
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  Font8x16 loaded{};
  error.clear();
  if (!spindrel::app::LoadConsoleFont(path, loaded, error) && error.empty()) std::abort();
  return 0;
}
