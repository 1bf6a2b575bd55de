// Fuzz target: any bytes as the cache file "PLASMA.IMG", loaded, cut into the
// title and outlined, lifted to the lens's colours and developed by the lens
// for a few hundred frames. A file shorter than the image ends the program
// with error 100.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/platform.h"
#include "core/vga.h"
#include "fuzz/fuzz_support.h"
#include "scenes/plasma/plasma_image.h"
#include "scenes/plasma/plasma_lens.h"
#include "scenes/plasma/plasma_title.h"

namespace {

// Points PlasmaImage at an image for as long as it lives.
struct ImageInUse {
  spindrel::PlasmaImageBytes image{};
  ImageInUse() { spindrel::PlasmaImage = &image; }
  ~ImageInUse() { spindrel::PlasmaImage = nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  spindrel::fuzz::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace spindrel;
  fuzz::WriteWholeFile(kPlasmaFileName, data, size);
  // A key half a second into the lens ends it after a few hundred frames.
  testing::ScriptedHost host;
  fuzz::FreshMachine m(host);
  const auto code = fuzz::ExitCodeOf([&host] {
    ImageInUse in;
    SetMode13h();
    LoadOrMakePlasma(in.image);
    DrawPlasmaTitle();
    OutlinePass();
    for (std::uint8_t& b : in.image) b = static_cast<std::uint8_t>(b + 127);
    const Nanos lensFrom = Pc().Now();
    fuzz::PressSpaceFrom(host, lensFrom + 500 * kNanosPerMilli);
    LensLoop();
    if (Pc().Now() < lensFrom + 500 * kNanosPerMilli) std::abort();  // the lens ran until the key
  });
  const bool complete = size >= static_cast<std::size_t>(kPlasmaImageSize);
  if (complete ? code.has_value() : code != 100) std::abort();
  return 0;
}
