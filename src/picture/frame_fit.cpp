/*
 * Fits a display picture into recording frames. ScaleToFrame and FitToFrameNearest keep palette
 * indices and pick nearest points, for indexed formats. FrameFitter::Fit maps the palette to
 * 32-bit colours in RGB or BT.709 Y'CbCr, then sharp-scales them or draws them through the CRT
 * look into a frame with black bars. It keeps the last display, area and frame, so later calls
 * redo only changed rows, and the bands it reports are the rows SplitYuv420 needs to turn into
 * 4:2:0 planes.
 */
#include "picture/frame_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace spindrel::picture {

void ScaleToFrame(const IndexedImage& display, int width, int height, IndexedImage& frame) {
  frame.width = width;
  frame.height = height;
  frame.palette = display.palette;
  frame.pixels.resize(static_cast<std::size_t>(width) * height);
  // Only frames of shape 8:5, such as 640 x 400 (640 * 5 == 400 * 8), are marked with non-square
  // pixels; 640 x 480 and every other size get 1:1.
  if (width * 5 == height * 8) {
    frame.physX = 6;  // 5:6 pixels on a 4:3 screen
    frame.physY = 5;
  } else {
    frame.physX = 1;
    frame.physY = 1;
  }
  const int sw = display.width;
  const int sh = display.height;
  std::vector<int> columns(width);
  // Source columns are worked out once per call and rounded down. For 720 into 640 this is x * 9 /
  // 8, so frame columns 0 to 7 take dots 0 to 7 and column 8 takes dot 9, dropping each ninth dot.
  for (int x = 0; x < width; ++x) columns[x] = x * sw / width;
  int lastSource = -1;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = frame.pixels.data() + static_cast<std::size_t>(y) * width;
    const int sy = y * sh / height;
    // Consecutive frame rows with the same source row are copied from the row above, and
    // lastSource starts at -1 so row 0 is always drawn. With 400 rows into 480, y * 5 / 6 gives 0,
    // 0, 1, 2, 3, 4 for the first six rows.
    if (sy == lastSource) {
      std::memcpy(out, out - width, width);  // a row shown again
      continue;
    }
    lastSource = sy;
    const std::uint8_t* in = display.pixels.data() + static_cast<std::size_t>(sy) * sw;
    for (int x = 0; x < width; ++x) out[x] = in[columns[x]];
  }
}

bool SamePicture(const IndexedImage& a, const IndexedImage& b) {
  return a.width == b.width && a.height == b.height && a.palette == b.palette && a.pixels == b.pixels;
}

Rect PictureArea(int displayW, int displayH, const FrameSize& size) {
  // Worked through FitPicture: a 1920 x 1080 frame with the CRT shape is wider than 4:3, so the
  // picture is 1080 high and (1080 * 4 + 1) / 3 = 1440 wide, at x = 240.
  return FitPicture(displayW, displayH, size.square ? Aspect::kSquare : Aspect::kCrt, size.width, size.height);
}

CrtPlan FrameCrtPlan(int displayW, int displayH, const FrameSize& size) {
  // With no frame size chosen, or with the sharp look, the plan keeps its defaults, which Fit
  // takes as no CRT.
  if (size.look == Look::kSharp || !size.chosen()) return {};
  return PlanCrt(displayW, displayH, size.square ? Aspect::kSquare : Aspect::kCrt, size.width, size.height,
                 size.look == Look::kCrtMask);
}

namespace {

// 0xFFRRGGBB pixels as 0xFF, Y, Cb, Cr (BT.709, video range), as
// ToPixelSpace gives them but in whole numbers (within one step of it), for
// frames whose every pixel may be a colour of its own.
void ToYuv709(std::uint32_t* pixels, int count) {
  // The coefficients in 65536ths: Y' = 16 + 219 * (0.2126 R' + 0.7152 G' +
  // 0.0722 B'), Cb = 128 + 224 * (B' - Y') / 1.8556, Cr = 128 + 224 *
  // (R' - Y') / 1.5748, with R', G', B' and Y' from 0 to 1.
  constexpr double kR = 0.2126, kG = 0.7152, kB = 0.0722;
  // Turns a coefficient per 8-bit level into 16.16 fixed point (times 65536 / 255), rounded half
  // away from zero.
  constexpr auto c = [](double v) { return static_cast<int>(v * 65536 / 255 + (v < 0 ? -0.5 : 0.5)); };
  constexpr int yr = c(219 * kR), yg = c(219 * kG), yb = c(219 * kB);
  constexpr int br = c(-224 * kR / 1.8556), bg = c(-224 * kG / 1.8556), bb = c(224 * (1 - kB) / 1.8556);
  constexpr int rr = c(224 * (1 - kR) / 1.5748), rg = c(-224 * kG / 1.5748), rb = c(-224 * kB / 1.5748);
  const auto level = [](int v) { return static_cast<std::uint32_t>(std::clamp(v >> 16, 0, 255)); };
  for (int i = 0; i < count; ++i) {
    const int r = static_cast<int>((pixels[i] >> 16) & 0xFF);
    const int g = static_cast<int>((pixels[i] >> 8) & 0xFF);
    const int b = static_cast<int>(pixels[i] & 0xFF);
    // The added 32768 rounds the final shift to nearest. White (255, 255, 255) sums to about 219
    // << 16 plus the offset of 16, so Y = 235; its Cb and Cr coefficients sum to about zero, so
    // both land on 128.
    const std::uint32_t y = level(yr * r + yg * g + yb * b + (16 << 16) + 32768);
    const std::uint32_t cb = level(br * r + bg * g + bb * b + (128 << 16) + 32768);
    const std::uint32_t cr = level(rr * r + rg * g + rb * b + (128 << 16) + 32768);
    pixels[i] = 0xFF000000u | y << 16 | cb << 8 | cr;
  }
}

}  // namespace

void PaletteInPixelSpace(const std::vector<std::uint8_t>& palette, PixelSpace space, std::uint32_t lut[256]) {
  // A trailing partial triplet is ignored, and indices past the last whole entry get colour 0,
  // which in Y'CbCr is 16, 128, 128.
  const std::size_t entries = palette.size() / 3;
  for (std::size_t i = 0; i < 256; ++i) {
    const std::uint32_t rgb = i < entries ? static_cast<std::uint32_t>(palette[3 * i]) << 16 |
                                                static_cast<std::uint32_t>(palette[3 * i + 1]) << 8 | palette[3 * i + 2]
                                          : 0;
    lut[i] = ToPixelSpace(rgb, space);
  }
}

std::uint32_t ToPixelSpace(std::uint32_t rgb, PixelSpace space) {
  // RGB only gains its alpha byte. For any grey, b - y and r - y are zero, so black gives 16, 128,
  // 128 and white gives 235, 128, 128.
  if (space == PixelSpace::kRgb) return 0xFF000000u | rgb;
  const double r = ((rgb >> 16) & 0xFF) / 255.0;
  const double g = ((rgb >> 8) & 0xFF) / 255.0;
  const double b = (rgb & 0xFF) / 255.0;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const auto level = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
  const std::uint32_t ly = level(16 + 219 * y);
  const std::uint32_t cb = level(128 + 224 * (b - y) / 1.8556);
  const std::uint32_t cr = level(128 + 224 * (r - y) / 1.5748);
  return 0xFF000000u | ly << 16 | cb << 8 | cr;
}

void SplitYuv420(const std::vector<std::uint32_t>& frame, int width, int height,
                 const std::vector<PictureScaler::Band>& rows, std::vector<std::uint8_t>& out) {
  const std::size_t lumaSize = static_cast<std::size_t>(width) * height;
  const std::size_t chromaSize = lumaSize / 4;
  out.resize(lumaSize + 2 * chromaSize);
  for (const PictureScaler::Band& band : rows) {
    // Bands widen to whole row pairs because each chroma row covers two frame rows: a band [5, 8)
    // becomes luma rows 4 to 7 and chroma rows 2 and 3.
    const int first = band.first & ~1;  // whole pairs of rows, for the chroma
    const int end = std::min(height, (band.end + 1) & ~1);
    std::uint8_t* luma = out.data() + static_cast<std::size_t>(first) * width;
    const std::uint32_t* in = frame.data() + static_cast<std::size_t>(first) * width;
    const std::size_t n = static_cast<std::size_t>(end - first) * width;
    // The cast keeps bits 16 to 23, the Y byte.
    for (std::size_t i = 0; i < n; ++i) luma[i] = static_cast<std::uint8_t>(in[i] >> 16);
    std::uint8_t* cb = out.data() + lumaSize + static_cast<std::size_t>(first / 2) * (width / 2);
    std::uint8_t* cr = cb + chromaSize;
    for (int y = first / 2; y < end / 2; ++y) {
      const std::uint32_t* top = frame.data() + static_cast<std::size_t>(2 * y) * width;
      const std::uint32_t* bottom = top + width;
      for (int x = 0; x < width / 2; ++x) {
        // Each Cb and Cr value is the rounded mean of its 2 x 2 block, (sum + 2) / 4.
        const std::uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
        *cb++ = static_cast<std::uint8_t>(
            (((a >> 8) & 0xFF) + ((b >> 8) & 0xFF) + ((c >> 8) & 0xFF) + ((d >> 8) & 0xFF) + 2) / 4);
        *cr++ = static_cast<std::uint8_t>(((a & 0xFF) + (b & 0xFF) + (c & 0xFF) + (d & 0xFF) + 2) / 4);
      }
    }
  }
}

// The steps run in order: plan the area, reset the frame if its size, area or space changed, map
// the palette, flag changed display rows against last_, draw only those rows, then shift the
// written bands to frame rows.
const std::vector<std::uint32_t>& FrameFitter::Fit(const IndexedImage& display, const FrameSize& size,
                                                   PixelSpace space) {
  const CrtPlan crt = FrameCrtPlan(display.width, display.height, size);
  const Rect area = crt.crt ? crt.picture : PictureArea(display.width, display.height, size);
  const std::size_t frameSize = static_cast<std::size_t>(size.width) * size.height;
  bool whole = false;
  if (frame_.size() != frameSize || !(area == area_) || space != space_) {
    // A reset repaints everything, so the bars are filled once here with black in the target
    // space, and later calls leave them alone.
    frame_.assign(frameSize, ToPixelSpace(0, space));  // the bars stay black
    area_ = area;
    space_ = space;
    whole = true;
  }
  // colours_ and the row comparison below depend on the palette and the display size, so a change
  // in either redraws the whole picture.
  whole = whole || last_.width != display.width || last_.height != display.height || last_.palette != display.palette;
  if (crt.crt) {
    if (!crt_.ConfiguredFor(display.width, display.height, crt)) {
      crt_.Configure(display.width, display.height, crt);
      whole = true;
    }
  } else if (!scaler_.ConfiguredFor(display.width, display.height, area.w, area.h, Filter::kSharp)) {
    scaler_.Configure(display.width, display.height, area.w, area.h, Filter::kSharp);
  }
  // The CRT look takes light, so its colours stay RGB until it has drawn.
  const PixelSpace lookup = crt.crt ? PixelSpace::kRgb : space;
  std::uint32_t lut[256];
  PaletteInPixelSpace(display.palette, lookup, lut);
  colours_.resize(display.pixels.size());
  for (std::size_t i = 0; i < display.pixels.size(); ++i) colours_[i] = lut[display.pixels[i]];
  // When not whole, last_ has the display's width and height, so each per-row memcmp stays within
  // both buffers.
  dirty_.assign(static_cast<std::size_t>(display.height), whole ? 1 : 0);
  if (!whole) {
    const std::size_t w = static_cast<std::size_t>(display.width);
    for (int y = 0; y < display.height; ++y) {
      dirty_[y] = std::memcmp(display.pixels.data() + y * w, last_.pixels.data() + y * w, w) != 0;
    }
  }
  std::uint32_t* picture = frame_.data() + static_cast<std::ptrdiff_t>(area.y) * size.width + area.x;
  if (crt.crt) {
    changed_.clear();
    // The CRT look returns rectangles in picture coordinates, each converted to Y'CbCr after
    // drawing when needed. A rectangle starting at or before the last band's end is merged into
    // it, so a band [0, 10) and a rectangle at y 8, 4 high become [0, 12).
    for (const Rect& r : crt_.Draw(colours_.data(), display.width, picture, size.width, dirty_.data())) {
      if (space == PixelSpace::kYuv709) {
        for (int y = r.y; y < r.y + r.h; ++y)
          ToYuv709(picture + static_cast<std::ptrdiff_t>(y) * size.width + r.x, r.w);
      }
      if (!changed_.empty() && r.y <= changed_.back().end) {
        changed_.back().end = std::max(changed_.back().end, r.y + r.h);
      } else {
        changed_.push_back({r.y, r.y + r.h});
      }
    }
  } else {
    changed_ = scaler_.Scale(colours_.data(), display.width, picture, size.width, dirty_.data());
  }
  // Bands so far count from the picture's top; this moves them to frame rows.
  for (auto& band : changed_) {
    band.first += area.y;
    band.end += area.y;
  }
  // After a reset the bars were repainted too, so the whole frame is reported.
  if (whole) changed_ = {{0, size.height}};
  last_ = display;
  return frame_;
}

void FitToFrameNearest(const IndexedImage& display, const FrameSize& size, IndexedImage& frame) {
  const Rect area = PictureArea(display.width, display.height, size);
  frame.width = size.width;
  frame.height = size.height;
  frame.physX = 1;
  frame.physY = 1;
  frame.palette = display.palette;
  // An index for the bars.
  std::uint8_t bar = 0;
  // A bar index is needed only when the picture leaves part of the frame uncovered. The lowest
  // unused index is made black, growing the palette with zeros if it lies past the end. With every
  // index in use, the entry with the smallest R + G + B is taken, the first one on a tie.
  if (area.w != size.width || area.h != size.height) {
    std::vector<bool> used(256, false);
    for (std::uint8_t p : display.pixels) used[p] = true;
    const std::size_t entries = display.palette.size() / 3;
    int free = -1;
    for (int i = 0; i < 256 && free < 0; ++i) {
      if (!used[i]) free = i;
    }
    if (free >= 0) {
      if (static_cast<std::size_t>(free) >= entries) frame.palette.resize(static_cast<std::size_t>(free + 1) * 3, 0);
      std::fill_n(frame.palette.begin() + 3 * free, 3, 0);
      bar = static_cast<std::uint8_t>(free);
    } else {
      int darkest = 0;
      int best = 1 << 30;
      for (std::size_t i = 0; i < entries; ++i) {
        const int v = display.palette[3 * i] + display.palette[3 * i + 1] + display.palette[3 * i + 2];
        if (v < best) {
          best = v;
          darkest = static_cast<int>(i);
        }
      }
      bar = static_cast<std::uint8_t>(darkest);
    }
  }
  frame.pixels.assign(static_cast<std::size_t>(size.width) * size.height, bar);
  std::vector<int> columns(area.w);
  for (int x = 0; x < area.w; ++x) {
    // Each frame point samples the source under its centre, in 64-bit arithmetic: 320 columns into
    // 480 give x = 0, 1, 2 mapping to 0, 1, 1 by (2x + 1) * 320 / 960.
    columns[x] = static_cast<int>((2LL * x + 1) * display.width / (2LL * area.w));
  }
  for (int y = 0; y < area.h; ++y) {
    const int sy = static_cast<int>((2LL * y + 1) * display.height / (2LL * area.h));
    const std::uint8_t* in = display.pixels.data() + static_cast<std::size_t>(sy) * display.width;
    std::uint8_t* out = frame.pixels.data() + static_cast<std::size_t>(area.y + y) * size.width + area.x;
    for (int x = 0; x < area.w; ++x) out[x] = in[columns[x]];
  }
}

}  // namespace spindrel::picture
