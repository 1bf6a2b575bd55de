// The CRT look drawn on the processor (crt_look.h says what it is and when):
// the picture's 32-bit pixels in, the picture at its final size out, in
// linear light (sRGB's, through crt_tables.h):
//  - horizontally, each output column the light of the source points it
//    covers, softened by a Gaussian of a third of a text dot;
//  - vertically, each of the 400 scan lines (mode 13h's rows twice) a beam
//    of Gaussian profile, its width growing with the line's light at that
//    column (a quarter of a line for black to half a line for white), its
//    light averaged over each output row, so that a flat field keeps its
//    light;
//  - the mask, a gain per column and channel whose amplitudes add up to 0
//    over its period, softened toward 1 as the channel's light grows, so
//    that it never clips and never darkens;
//  - the light back to levels through the encoding table.
// Like PictureScaler (scaler.h), it takes a flag per changed source row; it
// keeps the picture it drew last, and computes again only the output rows
// and columns that the changed points of those rows reach.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture/crt_kernel.h"
#include "picture/crt_look.h"
#include "picture/crt_tables.h"
#include "picture/frame_converter.h"

namespace spindrel::picture {

class CrtFilter {
 public:
  // `kernel` null: the best this processor runs.
  explicit CrtFilter(const CrtKernel* kernel = nullptr);

  // Prepares for pictures of srcW x srcH (320 x 200 or 720 x 400) drawn as
  // `plan` says (plan.crt true), pixels in `order` in and out.
  void Configure(int srcW, int srcH, const CrtPlan& plan, PixelOrder order = PixelOrder::kArgb);
  bool ConfiguredFor(int srcW, int srcH, const CrtPlan& plan, PixelOrder order = PixelOrder::kArgb) const {
    return configured_ && srcW == srcW_ && srcH == srcH_ && plan == plan_ && order == order_;
  }

  // Draws the picture (`src` rows `srcPitch` pixels apart) into `dst`, the
  // top left corner of plan.picture, rows `dstPitch` pixels apart. With
  // `dirtyRows` (a flag per source row) only what the points that changed in
  // flagged rows reach is drawn (all of it at the first draw after
  // Configure). Returns the areas drawn, in the picture's coordinates.
  std::vector<Rect> Draw(const std::uint32_t* src, int srcPitch, std::uint32_t* dst, int dstPitch,
                         const std::uint8_t* dirtyRows = nullptr);

  const CrtKernel& kernel() const { return *kernel_; }

  // For tests: keeps, at each Draw, the light each drawn pixel had before
  // the encoding (Q15, the lowest bit dropped), channels 0, 1, 2 per pixel
  // of the picture. nullptr stops it.
  void KeepLight(std::vector<std::uint16_t>* light) { keptLight_ = light; }

 private:
  // The horizontal pass of source row r over output columns [from, to).
  void Horizontal(const std::uint32_t* row, int r, int from, int to);
  void DrawArea(const Rect& area, std::uint32_t* dst, int dstPitch);

  const CrtKernel* kernel_;
  bool configured_ = false;
  bool fresh_ = true;  // nothing drawn since Configure
  int srcW_ = 0, srcH_ = 0;
  CrtPlan plan_;
  PixelOrder order_ = PixelOrder::kArgb;
  int width_ = 0, height_ = 0;  // the picture's output size
  HorizontalTaps taps_;
  // Per source point: the output columns [reachFrom, reachTo) it reaches.
  std::vector<int> reachFrom_, reachTo_;
  std::vector<std::uint32_t> last_;     // the picture drawn last
  std::vector<std::int16_t> tapPairs_;  // the taps as the row kernel takes them
  LineSpreads spreads_;
  std::array<std::vector<std::int16_t>, 3> mask_;
  // Per source row and output column: the light of channels 0, 1, 2 after
  // the horizontal pass (Q15), and a 0.
  std::vector<std::uint16_t> light_;
  std::vector<std::int16_t> pairs_;  // one source row's light, in pairs of points
  // Scratch of a block of columns.
  std::vector<std::int16_t> blockMask_ = std::vector<std::int16_t>(3 * kCrtJobColumns);
  std::vector<std::int32_t> at_;
  std::vector<std::int16_t> fraction_;
  std::vector<CrtSpreadRef> refs_;
  std::vector<std::uint16_t> index_;
  std::vector<std::uint16_t>* keptLight_ = nullptr;
};

}  // namespace spindrel::picture
