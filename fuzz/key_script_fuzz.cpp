// Fuzz target: key scripts as a user might write them, or not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<spindrel::app::ScriptLine> lines;
  std::string error;
  const bool ok = spindrel::app::ParseKeyScript(text, "fuzz.keys", lines, error);
  if (ok) {
    // Every accepted line presses at least one key, or is a stop and
    // presses none, at a time of its own.
    for (const auto& line : lines) {
      if (line.keys.empty() != line.stop || line.when.offset < 0) std::abort();
    }
  } else if (error.rfind("fuzz.keys:", 0) != 0) {
    std::abort();  // an error always names where it is
  }
  return 0;
}
