// Scales a picture of 32-bit pixels in memory: the window's picture when it
// is drawn without a graphics card, and recordings made at a chosen size: nearest, sharp (nearest
// to the integer multiple at least as large, then smooth to the final size)
// or linear. Each axis is worked out once per size; a frame is then a pass
// of table look-ups, with repeated rows copied whole.
#pragma once

#include <cstdint>
#include <vector>

namespace spindrel::picture {

enum class Filter { kNearest, kSharp, kLinear };

class PictureScaler {
 public:
  // Prepares for pictures of srcW x srcH shown at dstW x dstH.
  void Configure(int srcW, int srcH, int dstW, int dstH, Filter filter);
  bool ConfiguredFor(int srcW, int srcH, int dstW, int dstH, Filter filter) const {
    return srcW == srcW_ && srcH == srcH_ && dstW == dstW_ && dstH == dstH_ && filter == filter_;
  }

  // A band of destination rows [first, end).
  struct Band {
    int first = 0, end = 0;
    bool operator==(const Band&) const = default;
  };

  // Writes the scaled picture: `src` rows `srcPitch` pixels apart, `dst`
  // rows `dstPitch` pixels apart. With `dirtyRows` (a flag per source row)
  // only the destination rows made from flagged rows are written. Returns
  // the bands of destination rows written.
  std::vector<Band> Scale(const std::uint32_t* src, int srcPitch, std::uint32_t* dst, int dstPitch,
                          const std::uint8_t* dirtyRows = nullptr);

  // One destination pixel's sources along an axis: indices a and b and the
  // weight of b in 256ths (0 when the pixel takes a alone).
  struct Tap {
    int a = 0, b = 0, weight = 0;
  };
  static std::vector<Tap> Taps(int src, int dst, Filter filter);

 private:
  void ResampleRow(const std::uint32_t* src, std::uint32_t* out) const;

  int srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0;
  Filter filter_ = Filter::kSharp;
  std::vector<Tap> xTaps_, yTaps_;
  bool xNearest_ = false;  // no pixel of a row mixes two points
  int xRepeat_ = 0;        // each point makes this many pixels of a row; 0 if uneven
  std::vector<std::uint32_t> rowA_, rowB_;
};

}  // namespace spindrel::picture
