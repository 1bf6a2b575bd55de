// The Mandelbrot image: escape counts 1..16 for every point of a 320 x 200
// picture, computed for the upper rows and mirrored below, and kept in the
// cache file "MANDEL.IMG" in the current directory so that it is computed
// only on the first run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace spindrel {

inline constexpr std::size_t kMandelImageBytes = 64000;
// 320 columns by 200 rows, row-major: point (x, y) at offset x + 320 * y.
using MandelPicture = std::array<std::uint8_t, kMandelImageBytes>;

inline constexpr char kMandelFileName[] = "MANDEL.IMG";
inline constexpr std::uint8_t kMandelLimit = 16;

// Stores one byte of the image. No bounds check: x in 0..319, y in 0..199.
void PutMandelPixel(MandelPicture& image, std::int16_t x, std::int16_t y, std::uint8_t value);

// Fills the whole image: rows 0..99 are computed, row 199 - i takes the
// counts of row i. (re_left, im_top) is the plane point of pixel (0, 0);
// the spans run from the first to the last column and row.
void RenderMandelbrot(MandelPicture& image, std::uint8_t limit, double reLeft, double imTop, double reSpan,
                      double imSpan);

// Reads the image from "MANDEL.IMG" when the file exists; otherwise renders
// it and writes the file. A file that cannot be read or written ends the
// program with the run-time error report.
void LoadOrMakeMandel(MandelPicture& image);

}  // namespace spindrel
