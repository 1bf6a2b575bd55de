// The plasma image: 320 x 200 bytes made by recursive subdivision with random
// displacement of edge midpoints, kept in the cache file "PLASMA.IMG" so that
// it is computed only on the first run.
#pragma once

#include <array>
#include <cstdint>

namespace spindrel {

inline constexpr int kPlasmaImageSize = 64000;
inline constexpr const char* kPlasmaFileName = "PLASMA.IMG";

// 320 columns by 200 rows, the byte of (x, y) at x + 320 * y. 0 marks a point
// not yet set; the generator stores only 1..127.
using PlasmaImageBytes = std::array<std::uint8_t, kPlasmaImageSize>;

// The image that the point accessors work on: the plasma scene's while it
// runs (LoadOrMakePlasma also points it at the image it is given).
extern PlasmaImageBytes* PlasmaImage;

// Point access with the frame buffer's geometry; one counted operation each.
// No bounds check: callers stay within 0..319 x 0..199.
void PutImagePixel(std::int16_t x, std::int16_t y, std::uint8_t value);
std::uint8_t GetImagePixel(std::int16_t x, std::int16_t y);

// Fills `image` (all zero on entry) from the cache file, or generates it and
// then writes the cache file. A file failure ends the program with the
// run-time error report.
void LoadOrMakePlasma(PlasmaImageBytes& image);

// Fills the points inside the rectangle (x1, y1)..(x2, y2), whose corners are
// set; one quit check for every rectangle that has a point to fill.
void Subdivide(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

// Sets (xm, ym), unless already set, from the mean of the edge's ends (xa, ya)
// and (xb, yb) plus a random displacement as large as the edge is long.
void DisplaceMidpoint(std::int16_t xa, std::int16_t ya, std::int16_t xm, std::int16_t ym, std::int16_t xb,
                      std::int16_t yb);

}  // namespace spindrel
