#include "scenes/mandel/mandel_image.h"

#include "core/dos_files.h"
#include "core/platform.h"

namespace spindrel {
namespace {

// The arithmetic on reals of each step, in operations (a conversion of the
// column and row numbers, the multiplications, additions and comparisons).
constexpr std::uint32_t kPointStartOps = 2 * kRealConvertOps + 2 * kRealMulOps + 2 * kRealAddOps;
constexpr std::uint32_t kEscapeTestOps = 2 * kRealMulOps + kRealAddOps + kRealCompareOps;
constexpr std::uint32_t kIterationOps = 4 * kRealMulOps + 3 * kRealAddOps;

}  // namespace

void PutMandelPixel(MandelPicture& image, std::int16_t x, std::int16_t y, std::uint8_t value) {
  image[static_cast<std::size_t>(x + 320 * y)] = value;
  CountOps(1);
}

void RenderMandelbrot(MandelPicture& image, std::uint8_t limit, double reLeft, double imTop, double reSpan,
                      double imSpan) {
  // 319 and 199 steps lie between the first and the last column and row.
  const double stepRe = reSpan / 319;
  const double stepIm = imSpan / 199;
  CountOps(2 * kRealDivOps);
  for (std::int16_t i = 0; i <= 199 / 2; ++i) {
    for (std::int16_t j = 0; j <= 319; ++j) {
      const double cRe = j * stepRe + reLeft;
      const double cIm = i * stepIm + imTop;
      CountOps(kPointStartOps);
      double zRe = 0.0;
      double zIm = 0.0;
      std::uint8_t k = 0;
      for (;;) {
        CountOps(kEscapeTestOps);
        if (zRe * zRe + zIm * zIm >= 4.0) break;  // escaped: tested before the count
        if (k >= limit) break;
        CountOps(kIterationOps);
        const double t = zRe * zRe - zIm * zIm + cRe;
        zIm = 2.0 * zRe * zIm + cIm;
        zRe = t;
        ++k;
      }
      PutMandelPixel(image, j, i, k);
      PutMandelPixel(image, j, static_cast<std::int16_t>(199 - i), k);
    }
  }
}

void LoadOrMakeMandel(MandelPicture& image) {
  DosFile file;
  if (FileExists(kMandelFileName)) {
    // Only read, so opened for reading only: a read-only cache file serves.
    file.shortReadHint = "deleting it makes the next run compute the image again";
    OpenFile(file, kMandelFileName, FileAccess::kRead);
    ReadBlock(file, image.data(), image.size());
    CloseFile(file);
    return;
  }
  RenderMandelbrot(image, kMandelLimit, -2.0, 1.25, 2.5, -2.5);
  // Created unnamed and given its name only when complete: no partial cache
  // file is ever left behind.
  CreateFile(file, kMandelFileName);
  WriteBlock(file, image.data(), image.size());
  CloseFile(file);
}

}  // namespace spindrel
