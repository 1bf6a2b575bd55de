// Where a call was written: the caller's source file and line, taken by a
// default argument, so that every call of a procedure that can fail has a
// fixed identity of its own (the run-time error report's address).
#pragma once

#include <cstdint>

namespace spindrel {

struct CallSite {
  const char* file = "";
  std::uint32_t line = 0;

  // Used as a default argument, gives the position of the call.
  static constexpr CallSite Current(const char* file = __builtin_FILE(), std::uint32_t line = __builtin_LINE()) {
    return CallSite{file, line};
  }
};

}  // namespace spindrel
