// Fuzz target: any bytes as the cache file "MANDEL.IMG", loaded and then
// built up on the screen by the reveal for a few hundred frames. A file
// shorter than the image ends the program with error 100.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/platform.h"
#include "fuzz/fuzz_support.h"
#include "scenes/mandel/mandel_image.h"
#include "scenes/mandel/mandel_reveal.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  spindrel::fuzz::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace spindrel;
  fuzz::WriteWholeFile(kMandelFileName, data, size);
  // A key half a second in ends the reveal after about 250 frames.
  testing::ScriptedHost host;
  fuzz::PressSpaceFrom(host, 500 * kNanosPerMilli);
  fuzz::FreshMachine m(host);
  const auto code = fuzz::ExitCodeOf([] {
    MandelPicture image;
    LoadOrMakeMandel(image);
    SetMode13h();
    const std::int16_t frames = RevealLoop(image);
    if (frames <= 0 || frames >= kRevealTurnFrame) std::abort();
  });
  const bool complete = size >= kMandelImageBytes;
  if (complete ? code.has_value() : code != 100) std::abort();
  return 0;
}
