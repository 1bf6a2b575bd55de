// The frame size of recordings, and the display (mode 13h's 320 x 200 or the
// text page's 720 x 400) scaled into it.
//
// Both modes filled the same 4:3 screen on a CRT, and both share one frame
// size in a recording, so that a mode switch is just a new picture:
//  - 640 x 400 with pixels 5 wide for 6 high (4:3 when shown with that
//    aspect): mode 13h doubles exactly, and the text page keeps every dot of
//    its 8-dot glyphs, losing only the ninth column of each cell. PNG
//    pictures carry the aspect in pHYs, videos as their sample aspect ratio.
//  - 640 x 480 with square pixels, for GIF, whose viewers ignore any aspect:
//    the 640 x 400 picture with every fifth row shown twice.
//
// --record-size WxH chooses the frame instead: the picture 4:3 (or in its own
// shape, square pixels), as large as fits, centred on black. Videos and PNG
// pictures get it through the sharp filter (nearest to the next whole
// multiple, then smooth to the size), or with --look crt through the CRT
// look (crt_look.h: its size snapped by its rule, and without the mask
// unless asked for), so they are 24-bit; a GIF frame keeps to the DAC's
// colours, so it gets the nearest points.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/capture.h"
#include "picture/crt_filter.h"
#include "picture/crt_look.h"
#include "picture/layout.h"
#include "picture/scaler.h"

namespace spindrel::picture {

inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeightWide = 400;    // 5:6 pixels
inline constexpr int kFrameHeightSquare = 480;  // square pixels

// Nearest-neighbour scaling: frame point (x, y) shows display point
// (x * w / width, y * h / height), rounded down. The palette is kept.
// `frame` is resized as needed (reusing its storage).
void ScaleToFrame(const IndexedImage& display, int width, int height, IndexedImage& frame);

// Same size, same palette, same pixels.
bool SamePicture(const IndexedImage& a, const IndexedImage& b);

// A recording's frame size from --record-size; width 0 keeps each format's
// own size.
struct FrameSize {
  int width = 0;
  int height = 0;
  bool square = false;  // --aspect square: the picture in its own shape
  Look look = Look::kSharp;
  bool chosen() const { return width > 0; }
};

// Where a display of displayW x displayH goes in a frame of `size`, with the
// sharp filter.
Rect PictureArea(int displayW, int displayH, const FrameSize& size);
// The CRT look in a frame of `size` (crt false for the sharp filter: size.look
// is kSharp, or the frame is too small for the look).
CrtPlan FrameCrtPlan(int displayW, int displayH, const FrameSize& size);

// How a frame's 32-bit pixels hold a colour: 0xFFRRGGBB (bytes B, G, R, A
// in memory), or 0xFF, Y, Cb, Cr from the high byte down (BT.709, video
// range), ready to be split into planes for a video encoder.
enum class PixelSpace { kRgb, kYuv709 };

// A colour 0xRRGGBB in the pixel space.
std::uint32_t ToPixelSpace(std::uint32_t rgb, PixelSpace space);
// Every entry of an 8-bit RGB palette in the pixel space (black past its end).
void PaletteInPixelSpace(const std::vector<std::uint8_t>& palette, PixelSpace space, std::uint32_t lut[256]);

// The display sharp-scaled into a frame of `size`, rows `size.width` apart.
// The colours are converted before scaling: the conversion to Y'CbCr is
// linear, so blending afterwards gives the same colours. The CRT look
// works in light, so its pixels are converted after it.
class FrameFitter {
 public:
  // Only the rows made from display rows that changed since the last call
  // are scaled again (all of them when the palette changed).
  const std::vector<std::uint32_t>& Fit(const IndexedImage& display, const FrameSize& size,
                                        PixelSpace space = PixelSpace::kRgb);
  // The frame rows the last Fit wrote, in bands [first, end).
  const std::vector<PictureScaler::Band>& changedRows() const { return changed_; }

 private:
  PixelSpace space_ = PixelSpace::kRgb;
  IndexedImage last_;                // the display at the last call
  std::vector<std::uint8_t> dirty_;  // a flag per display row
  std::vector<PictureScaler::Band> changed_;
  PictureScaler scaler_;
  CrtFilter crt_;
  std::vector<std::uint32_t> colours_;  // the display as 32-bit pixels
  std::vector<std::uint32_t> frame_;
  Rect area_;
};

// A frame of kYuv709 pixels as planar 4:2:0 (yuv420p): the Y plane, then
// Cb and Cr, each the average of a 2 x 2 block. `width` and `height` even.
// Only the rows in `rows` are converted (`out` holds the rest from before).
void SplitYuv420(const std::vector<std::uint32_t>& frame, int width, int height,
                 const std::vector<PictureScaler::Band>& rows, std::vector<std::uint8_t>& out);

// The display scaled into a frame of `size` by its nearest points, keeping
// its palette; the bars take an index the picture does not use, made black
// (the darkest colour when it uses all 256).
void FitToFrameNearest(const IndexedImage& display, const FrameSize& size, IndexedImage& frame);

}  // namespace spindrel::picture
