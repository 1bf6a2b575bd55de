// How each video format is encoded, and the recording's pictures turned into
// the frames its encoder takes.
//
// At the formats' own size (640 x 400, a 5:6 sample aspect: 4:3 on screen):
//  - .mp4: H.264 at quantiser 0 in 4:4:4 (lossless after the colour
//    conversion), fastest preset.
//  - .mkv: FFV1 in RGB, lossless.
//  - .webm: VP9 lossless in 4:4:4.
// At a chosen size (--record-size, square pixels) the Y'CbCr formats take
// 4:2:0 frames (the sharp-scaled picture converted here, BT.709, video
// range), and .mkv 32-bit RGB ones. An .mp4 of a size video sites take
// (1440 x 1080 and above) is encoded for the eye (VideoQuality::kVisual:
// H.264 at a constant rate factor low enough that the picture looks the
// same), unless lossless is asked for.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/record/record_format.h"
#include "picture/frame_fit.h"

namespace spindrel::app {

// --record-quality: lossless, or visually lossless where that is the
// default (large .mp4 frames); kAuto picks by the frame size.
enum class VideoQuality { kAuto, kLossless, kVisual };

// How the frames are laid out in memory.
enum class FrameLayout {
  kYuv420,  // planar Y', Cb, Cr; the colour planes half as wide and high
  kYuv444,  // planar Y', Cb, Cr, all of the frame's size
  kBgr0,    // 32-bit pixels, bytes B, G, R and one unused
};

struct VideoEncoding {
  std::string muxer;                                         // libavformat's name: "mp4", "matroska", "webm"
  std::string encoder;                                       // libavcodec's name: "libx264", "ffv1", "libvpx-vp9"
  std::vector<std::pair<std::string, std::string>> options;  // the encoder's own
  FrameLayout layout = FrameLayout::kYuv420;
  int width = 0;
  int height = 0;
  int aspectNum = 1;  // sample aspect ratio
  int aspectDen = 1;
  bool bt709 = false;  // Y'CbCr as BT.709, video range (tagged so)
  bool lossless = true;
};

// The first frame size (width x height, in pixels) from which an .mp4 is
// encoded for the eye by default: the sizes people upload to video sites.
inline constexpr int kVisualFromPixels = 1440 * 1080;

VideoEncoding ChooseEncoding(RecordFormat format, const picture::FrameSize& size,
                             VideoQuality quality = VideoQuality::kAuto);

// Turns pictures into frames of one encoding. Only the rows that changed
// since the last picture are converted again where the layout allows.
class FrameMaker {
 public:
  explicit FrameMaker(const VideoEncoding& encoding, const picture::FrameSize& size)
      : encoding_(encoding), size_(size) {}

  // The frame of `picture`, planes one after another without padding (for
  // kBgr0 one plane of 4 bytes a pixel) into `out`, which keeps what it held
  // before: rows that did not change are not written.
  void Make(const picture::IndexedImage& picture, std::vector<std::uint8_t>& out);

  // Bytes of one frame.
  std::size_t frameBytes() const;
  // Plane `i`'s offset in the frame and its bytes per row.
  std::size_t planeOffset(int i) const;
  int planeStride(int i) const;
  int planes() const { return encoding_.layout == FrameLayout::kBgr0 ? 1 : 3; }

 private:
  VideoEncoding encoding_;
  picture::FrameSize size_;
  picture::FrameFitter fitter_;
  picture::IndexedImage frame_;
};

}  // namespace spindrel::app
