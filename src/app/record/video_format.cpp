/*
 * Turns a recording format, an optional output size and a quality choice into encoder settings,
 * then fills frames in the layout those settings ask for. ChooseEncoding fixes the size, muxer,
 * encoder, options and pixel layout. FrameMaker then uses that layout to size the frame buffer,
 * locate its planes and fill them from each captured picture.
 */
#include "app/record/video_format.h"

#include <cstring>

namespace spindrel::app {

VideoEncoding ChooseEncoding(RecordFormat format, const picture::FrameSize& size, VideoQuality quality) {
  VideoEncoding e;
  const bool sized = size.chosen();
  e.width = sized ? size.width : picture::kFrameWidth;
  e.height = sized ? size.height : picture::kFrameHeightWide;
  if (!sized) {
    e.aspectNum = 5;  // 4:3 on screen
    e.aspectDen = 6;
  }
  switch (format) {
    case RecordFormat::kMkv:
      e.muxer = "matroska";
      e.encoder = "ffv1";
      e.options = {{"level", "3"}};
      // MKV returns here with its own layout and without the BT.709 flag set below.
      e.layout = FrameLayout::kBgr0;
      return e;
    case RecordFormat::kWebm:
      e.muxer = "webm";
      e.encoder = "libvpx-vp9";
      e.options = {{"lossless", "1"}, {"deadline", "realtime"}, {"cpu-used", "8"}, {"row-mt", "1"}};
      break;
    default: {
      e.muxer = "mp4";
      e.encoder = "libx264";
      const bool visual = quality == VideoQuality::kVisual ||
                          (quality == VideoQuality::kAuto && sized &&
                           static_cast<std::int64_t>(size.width) * size.height >= kVisualFromPixels);
      if (visual) {
        // Measured on the whole demo at 1440 x 1080: half the size of
        // lossless for the same processor time (docs/notes/recording.md).
        e.options = {{"preset", "ultrafast"}, {"crf", "10"}, {"x264-params", "bframes=3:b-adapt=0"}};
        e.lossless = false;
      } else {
        e.options = {{"preset", "ultrafast"}, {"qp", "0"}};
      }
      break;
    }
  }
  // A chosen size uses 4:2:0, with a quarter-size plane for each colour; the formats' own size
  // keeps full-resolution colour.
  e.layout = sized ? FrameLayout::kYuv420 : FrameLayout::kYuv444;
  e.bt709 = true;
  return e;
}

std::size_t FrameMaker::frameBytes() const {
  const std::size_t pixels = static_cast<std::size_t>(encoding_.width) * encoding_.height;
  switch (encoding_.layout) {
    // A full luma plane plus two quarter planes: 1440 x 1080 gives 1,555,200 + 777,600 = 2,332,800
    // bytes.
    case FrameLayout::kYuv420: return pixels + pixels / 2;
    case FrameLayout::kYuv444: return 3 * pixels;
    case FrameLayout::kBgr0: break;
  }
  return 4 * pixels;
}

std::size_t FrameMaker::planeOffset(int i) const {
  const std::size_t pixels = static_cast<std::size_t>(encoding_.width) * encoding_.height;
  const std::size_t colour = encoding_.layout == FrameLayout::kYuv420 ? pixels / 4 : pixels;
  // Plane i starts after the luma plane and i - 1 colour planes: in 4:2:0 at 1440 x 1080, plane 2
  // starts at 1,555,200 + 388,800 = 1,944,000.
  return i == 0 ? 0 : pixels + static_cast<std::size_t>(i - 1) * colour;
}

int FrameMaker::planeStride(int i) const {
  switch (encoding_.layout) {
    case FrameLayout::kYuv420: return i == 0 ? encoding_.width : encoding_.width / 2;
    case FrameLayout::kYuv444: return encoding_.width;
    case FrameLayout::kBgr0: break;
  }
  // BGR0 is one packed plane of four bytes a point.
  return 4 * encoding_.width;
}

void FrameMaker::Make(const picture::IndexedImage& picture, std::vector<std::uint8_t>& out) {
  out.resize(frameBytes());
  if (size_.chosen()) {
    if (encoding_.layout == FrameLayout::kYuv420) {
      picture::SplitYuv420(fitter_.Fit(picture, size_, picture::PixelSpace::kYuv709), size_.width, size_.height,
                           fitter_.changedRows(), out);
      return;
    }
    const std::vector<std::uint32_t>& frame = fitter_.Fit(picture, size_);
    // Only rows the fitter reports as changed are copied; other rows keep whatever out held
    // before.
    for (const picture::PictureScaler::Band& band : fitter_.changedRows()) {
      const std::size_t first = static_cast<std::size_t>(band.first) * size_.width;
      const std::size_t count = static_cast<std::size_t>(band.end - band.first) * size_.width;
      std::memcpy(out.data() + 4 * first, frame.data() + first, 4 * count);
    }
    return;
  }
  // The formats' own size: every point doubled across (the text page loses
  // its ninth columns), coloured through the palette.
  picture::ScaleToFrame(picture, picture::kFrameWidth, picture::kFrameHeightWide, frame_);
  const bool yuv = encoding_.layout == FrameLayout::kYuv444;
  std::uint32_t lut[256];
  picture::PaletteInPixelSpace(frame_.palette, yuv ? picture::PixelSpace::kYuv709 : picture::PixelSpace::kRgb, lut);
  const std::size_t pixels = frame_.pixels.size();
  if (yuv) {
    std::uint8_t* y = out.data();
    std::uint8_t* cb = y + pixels;
    std::uint8_t* cr = cb + pixels;
    for (std::size_t i = 0; i < pixels; ++i) {
      // The table packs Y, Cb and Cr into bits 23-16, 15-8 and 7-0, spread here over three
      // full-size planes.
      const std::uint32_t v = lut[frame_.pixels[i]];
      y[i] = static_cast<std::uint8_t>(v >> 16);
      cb[i] = static_cast<std::uint8_t>(v >> 8);
      cr[i] = static_cast<std::uint8_t>(v);
    }
  } else {
    for (std::size_t i = 0; i < pixels; ++i) std::memcpy(out.data() + 4 * i, &lut[frame_.pixels[i]], 4);
  }
}

}  // namespace spindrel::app
