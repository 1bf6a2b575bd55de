#include "app/record/video_timeline.h"

#include <algorithm>
#include <cstdlib>

namespace spindrel::app {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
// The display refresh: 800 x 449 dots at 25.175 MHz, in lowest terms.
constexpr std::int64_t kRefreshNum = 1796;
constexpr std::int64_t kRefreshDen = 125875;

std::int64_t Micros(Nanos t) { return (t + 500) / 1000; }

bool ParseCount(const std::string& text, long& value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::strtol(text.c_str(), nullptr, 10);
  return true;
}

}  // namespace

bool ParseVideoRate(const std::string& text, VideoRate& rate, std::string& error) {
  if (text == "refresh") {
    rate = VideoRate{VideoRate::Kind::kRefresh, 0, 1};
    return true;
  }
  const auto slash = text.find('/');
  long num = 0;
  long den = 1;
  bool ok = ParseCount(text.substr(0, slash), num);
  if (ok && slash != std::string::npos) ok = ParseCount(text.substr(slash + 1), den) && den > 0;
  // 1 to 1000 frames a second.
  if (!ok || num < den || num > 1000 * den) {
    error = "expected refresh, frames a second (1 to 1000) or a fraction such as 30000/1001, not \"" + text + "\"";
    return false;
  }
  rate = VideoRate{VideoRate::Kind::kFixed, static_cast<int>(num), static_cast<int>(den)};
  return true;
}

VideoTimeline::VideoTimeline(VideoRate rate) : rate_(rate) {}

TimeBase VideoTimeline::timeBase() const {
  switch (rate_.kind) {
    case VideoRate::Kind::kVariable: return {1, kMicrosPerSecond};
    case VideoRate::Kind::kRefresh: return {kRefreshNum, kRefreshDen};
    case VideoRate::Kind::kFixed: break;
  }
  return {rate_.den, rate_.num};
}

TimeBase VideoTimeline::frameRate() const {
  if (rate_.kind == VideoRate::Kind::kFixed) return {rate_.num, rate_.den};
  return {kRefreshDen, kRefreshNum};
}

std::vector<VideoTimeline::Frame> VideoTimeline::FramesOf(Nanos start, int refreshes, Nanos end) {
  std::vector<Frame> frames;
  switch (rate_.kind) {
    case VideoRate::Kind::kVariable: {
      // Two pictures less than a microsecond apart (a recording that began
      // just before a refresh) still get stamps in order.
      const std::int64_t pts = std::max(Micros(start), lastPts_ + 1);
      frames.push_back(Frame{pts, std::max<std::int64_t>(1, Micros(end) - pts)});
      lastPts_ = pts;
      break;
    }
    case VideoRate::Kind::kRefresh:
      for (int i = 0; i < refreshes; ++i) frames.push_back(Frame{next_++, 1});
      break;
    case VideoRate::Kind::kFixed:
      // Frame j is at j * den / num seconds: it belongs here while that is
      // before `end`.
      while (static_cast<__int128>(next_) * rate_.den * kNanosPerSecond < static_cast<__int128>(end) * rate_.num) {
        frames.push_back(Frame{next_++, 1});
      }
      // A recording that ended where it began still has its first picture.
      if (next_ == 0) frames.push_back(Frame{next_++, 1});
      break;
  }
  frames_ += frames.size();
  return frames;
}

}  // namespace spindrel::app
