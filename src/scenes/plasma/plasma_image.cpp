#include "scenes/plasma/plasma_image.h"

#include <cstdlib>

#include "core/dos_files.h"
#include "core/platform.h"
#include "core/quit.h"

namespace spindrel {

PlasmaImageBytes* PlasmaImage = nullptr;

namespace {

// The arithmetic on reals of a displaced midpoint: the mean of the ends (a
// conversion and a division), the random term (a subtraction, a conversion of
// the length and a multiplication), their sum and the two bounds.
constexpr std::uint32_t kDisplaceOps =
    2 * kRealConvertOps + kRealDivOps + 2 * kRealAddOps + kRealMulOps + 2 * kRealCompareOps;
// The centre: the sum of the corners converted, and divided by four.
constexpr std::uint32_t kCentreOps = kRealConvertOps + kRealDivOps;

std::uint16_t PixelOffset(std::int16_t x, std::int16_t y) { return static_cast<std::uint16_t>(x + 320 * y); }

}  // namespace

void PutImagePixel(std::int16_t x, std::int16_t y, std::uint8_t value) {
  (*PlasmaImage)[PixelOffset(x, y)] = value;
  CountOps(1);
}

std::uint8_t GetImagePixel(std::int16_t x, std::int16_t y) {
  const std::uint8_t value = (*PlasmaImage)[PixelOffset(x, y)];
  CountOps(1);
  return value;
}

void DisplaceMidpoint(std::int16_t xa, std::int16_t ya, std::int16_t xm, std::int16_t ym, std::int16_t xb,
                      std::int16_t yb) {
  if (GetImagePixel(xm, ym) != 0) return;  // set before: no random number is drawn
  const int length = std::abs(xa - xb) + std::abs(ya - yb);
  const double r = RandomReal();  // drawn before the ends are read
  double v = (GetImagePixel(xb, yb) + GetImagePixel(xa, ya)) / 2.0 + (r - 0.5) * length;
  CountOps(kDisplaceOps);
  if (v < 1.0) v = 1.0;
  if (v >= 128.0) v = 127.0;
  PutImagePixel(xm, ym, static_cast<std::uint8_t>(Trunc(v)));
}

void Subdivide(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  if (x2 - x1 < 2 && y2 - y1 < 2) return;  // nothing inside but the corners
  CheckQuit();
  const auto mx = static_cast<std::int16_t>((x1 + x2) / 2);
  const auto my = static_cast<std::int16_t>((y1 + y2) / 2);
  DisplaceMidpoint(x1, y1, mx, y1, x2, y1);  // top
  DisplaceMidpoint(x2, y1, x2, my, x2, y2);  // right
  DisplaceMidpoint(x1, y2, mx, y2, x2, y2);  // bottom
  DisplaceMidpoint(x1, y1, x1, my, x1, y2);  // left
  if (GetImagePixel(mx, my) == 0) {
    // The centre: the plain mean of the corners, no random term.
    const double sum = GetImagePixel(x1, y2) + GetImagePixel(x2, y2) + GetImagePixel(x2, y1) + GetImagePixel(x1, y1);
    CountOps(kCentreOps);
    PutImagePixel(mx, my, static_cast<std::uint8_t>(Trunc(sum / 4.0)));
  }
  Subdivide(x1, y1, mx, my);  // top-left
  Subdivide(mx, y1, x2, my);  // top-right
  Subdivide(mx, my, x2, y2);  // bottom-right
  Subdivide(x1, my, mx, y2);  // bottom-left
}

namespace {

std::uint8_t RandomLevel() { return static_cast<std::uint8_t>(Random(127) + 1); }

}  // namespace

void LoadOrMakePlasma(PlasmaImageBytes& image) {
  PlasmaImage = &image;
  DosFile file;
  if (FileExists(kPlasmaFileName)) {
    // The file is only read, so it is opened for reading only: a read-only
    // cache serves as well as any other.
    OpenFile(file, kPlasmaFileName, FileAccess::kRead);
    file.shortReadHint = "deleting it makes the next run compute the image again";
    ReadBlock(file, image.data(), image.size());
    CloseFile(file);
    return;
  }
  PutImagePixel(0, 0, RandomLevel());
  PutImagePixel(319, 0, RandomLevel());
  PutImagePixel(319, 199, RandomLevel());
  PutImagePixel(0, 199, RandomLevel());
  Subdivide(0, 0, 319, 199);
  // Written only now that the whole image exists; CreateFile makes an unnamed
  // file that CloseFile names once the data is on disk.
  CreateFile(file, kPlasmaFileName);
  WriteBlock(file, image.data(), image.size());
  CloseFile(file);
}

}  // namespace spindrel
