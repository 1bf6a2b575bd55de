// The run-time error report: "Runtime error NNN at SSSS:OOOO." on standard
// output, then the program ends with the error number as its exit code.
// Every call site that can fail has its own fixed location, derived from the
// source position of the call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/call_site.h"

namespace spindrel {

struct ErrorSite {
  std::uint16_t segment;
  std::uint16_t offset;
  static ErrorSite From(const CallSite& loc);
};

// "Runtime error 100 at 0001:02A3." (without the line end).
std::string FormatRuntimeError(int number, ErrorSite site);

// Writes the report (and, when given, one line of plain explanation on
// standard error) and ends the program with exit code `number`.
[[noreturn]] void RuntimeError(int number, ErrorSite site, std::string_view explanation = {});

}  // namespace spindrel
