// What one stamp of the disc brush covers, from the table of runs of the
// radii in use: for each row dy >= 0 the half-widths of the runs that cover
// it (rows dy < 0 mirror rows dy > 0). A pixel covered by k runs is changed
// k times. Tests build expected screens from it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace spindrel::testing {

struct RunRow {
  int dy;
  std::vector<int> halfWidths;
};

inline std::vector<RunRow> DiscRuns(int r) {
  switch (r) {
    case 0: return {};
    case 1: return {{0, {1, 1}}, {1, {0}}};
    case 2: return {{0, {2, 2}}, {1, {2}}, {2, {0, 1}}};
    case 3: return {{0, {3, 3}}, {1, {3}}, {2, {2, 2}}, {3, {0, 1}}};
    case 4: return {{0, {4, 4}}, {1, {4}}, {2, {3}}, {3, {2, 3, 3}}, {4, {0, 1}}};
    case 8:
      return {{0, {8, 8}}, {1, {8}}, {2, {8}}, {3, {7}}, {4, {7}}, {5, {6}}, {6, {5}}, {7, {3, 4}}, {8, {0, 1, 2}}};
    default: ADD_FAILURE() << "no table of runs for radius " << r; return {};
  }
}

// Per frame-buffer offset, how often a stamp changes each byte.
using Coverage = std::vector<int>;

inline Coverage NoCoverage() { return Coverage(65536, 0); }

inline std::uint16_t OffsetOf(int x, int y) { return static_cast<std::uint16_t>(x + 320 * y); }

// Adds `times` stamps of radius r at (x, y) to `cov`.
inline void AddDisc(Coverage& cov, int x, int y, int r, int times = 1) {
  for (const RunRow& row : DiscRuns(r)) {
    for (int h : row.halfWidths) {
      for (int px = x - h; px <= x + h; ++px) {
        cov[OffsetOf(px, y + row.dy)] += times;
        if (row.dy != 0) cov[OffsetOf(px, y - row.dy)] += times;
      }
    }
  }
}

// The frame buffer expected when the visible bytes started at `base`, the
// hidden tail (offsets 64000..65535) at 0, and every byte was raised by its
// coverage.
inline std::array<std::uint8_t, 65536> Raised(const Coverage& cov, std::uint8_t base) {
  std::array<std::uint8_t, 65536> out{};
  for (int i = 0; i < 65536; ++i) out[i] = static_cast<std::uint8_t>((i < 64000 ? base : 0) + cov[i]);
  return out;
}

// Compares two frame buffers; a failure names the first differing points.
inline ::testing::AssertionResult SameScreen(const std::array<std::uint8_t, 65536>& actual,
                                             const std::array<std::uint8_t, 65536>& expected) {
  int differing = 0;
  std::string first;
  for (int i = 0; i < 65536; ++i) {
    if (actual[i] == expected[i]) continue;
    if (++differing <= 5) {
      first += " (" + std::to_string(i % 320) + "," + std::to_string(i / 320) + "): " + std::to_string(actual[i]) +
               " not " + std::to_string(expected[i]) + ";";
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " bytes differ, first at" << first;
}

}  // namespace spindrel::testing
