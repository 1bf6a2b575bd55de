// The 8 x 16 console font built into a program that has no system files to
// read it from (the browser build): the bytes of the PSF file, generated at
// build time from Debian's console-data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace spindrel::app {

extern const std::uint8_t kBuiltinFont[];
extern const std::size_t kBuiltinFontSize;

}  // namespace spindrel::app
