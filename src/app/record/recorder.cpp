/*
 * Drives a recording. Start picks a sink by the path's format and opens it. AddPicture holds the
 * latest distinct picture in pending_ and counts the refreshes it stays up; the pending picture is
 * written, with its start time and refresh count, only when a different-looking picture arrives.
 * Stop writes what is still pending, finishes the sink and reports. Stop and Fail both drop the
 * sink and remove a broken file where the format calls for it. Because active() is just whether a
 * sink exists, every path that ends a recording resets sink_.
 */
#include "app/record/recorder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "app/cli/when.h"
#include "app/files/paths.h"
#include "app/record/libav_library.h"
#include "app/record/libav_sink.h"
#include "app/record/png_sequence.h"
#include "app/record/snapshot.h"
#include "picture/frame_fit.h"

namespace spindrel::app {
namespace {

std::unique_ptr<RecordSink> MakeSink(RecordFormat format, const RecorderSettings& settings) {
  switch (format) {
    case RecordFormat::kGif: return std::make_unique<GifWriter>(settings.gifMinDelay, settings.frame);
    case RecordFormat::kPngSequence: return std::make_unique<PngSequence>(settings.frame);
    // Every other format (MP4, MKV, WebM) goes to the sink built on FFmpeg's libraries.
    default:
      return std::make_unique<LibavSink>(format,
                                         VideoOptions{settings.frame, settings.videoRate, settings.videoQuality});
  }
}

// Whether two pictures look the same: the same points in the same colours.
// A colour that no point shows may differ (a palette cycle often turns
// through colours the picture does not use at the moment), and such a
// refresh is no new picture.
bool SameLook(const picture::IndexedImage& a, const picture::IndexedImage& b) {
  // Pixels are compared first, and palettes matter only when the pixels agree. Example: pixels
  // that use only index 5, with palettes that differ at index 7, count as the same look.
  if (a.width != b.width || a.height != b.height || a.pixels != b.pixels) return false;
  if (a.palette == b.palette) return true;
  bool used[256] = {};
  for (const std::uint8_t p : a.pixels) used[p] = true;
  for (std::size_t i = 0; i < 256; ++i) {
    if (!used[i]) continue;
    // An index past a palette's end has no colour. A used index that one palette covers and the
    // other does not makes the looks differ.
    const bool inA = 3 * i + 3 <= a.palette.size();
    const bool inB = 3 * i + 3 <= b.palette.size();
    if (inA != inB || (inA && !std::equal(a.palette.begin() + static_cast<std::ptrdiff_t>(3 * i),
                                          a.palette.begin() + static_cast<std::ptrdiff_t>(3 * i + 3),
                                          b.palette.begin() + static_cast<std::ptrdiff_t>(3 * i)))) {
      return false;
    }
  }
  return true;
}

// What to say when the CRT look was asked for and this recording cannot
// have it; empty when it can.
std::string LookNote(RecordFormat format, const picture::FrameSize& frame, const picture::IndexedImage& display) {
  if (frame.look == picture::Look::kSharp) return "";
  if (format == RecordFormat::kGif) return "a GIF keeps the DAC's colours and takes the nearest points: no CRT look";
  if (!frame.chosen()) {
    return "the CRT look needs --record-size of at least 800 rows (1600x1200, 2400x1800, 2880x2160 have even "
           "lines): recording 640x400 without it";
  }
  const picture::CrtPlan plan = picture::FrameCrtPlan(display.width, display.height, frame);
  return plan.crt ? "" : picture::CrtTooSmallNote(plan);
}

// A recording that failed is never left looking whole: a GIF or a video is
// removed (a cut GIF lacks its end, a cut video its index); a folder of
// pictures keeps the pictures written whole. A file that is named only when
// complete (a video) was never under the name, and a file that had it
// before stays. Returns what the message adds.
std::string RemoveFailed(const std::string& path, bool namedWhenComplete) {
  std::string ignored;
  const auto format = RecordFormatOf(path, ignored);
  if (!format || *format == RecordFormat::kPngSequence) return "";
  if (namedWhenComplete) return " (the unfinished file was removed)";
  return std::remove(path.c_str()) == 0 ? " (the unfinished file was removed)" : "";
}

}  // namespace

Recorder::Recorder(RecorderSettings settings) : settings_(std::move(settings)), announce_(settings_.announce) {}

Recorder::~Recorder() {
  if (active()) Finish();
}

bool Recorder::Start(const std::string& path, const Machine& machine, Nanos now) {
  return Start(path, picture::CaptureDisplay(machine), now);
}

bool Recorder::Start(const std::string& path, const picture::IndexedImage& display, Nanos now) {
  // Stop resets sink_, so the checks below start from no sink whether or not a recording was
  // running.
  if (active()) Stop(now);
  path_ = path;
  failed_ = false;
  std::string error;
  const auto format = RecordFormatOf(path, error);
  if (format) {
    sink_ = MakeSink(*format, settings_);
    if (!sink_->Open(path, error)) sink_.reset();
  }
  // The look note is given only after the sink opened, and only once per Recorder; later
  // recordings say nothing about the look, even if their format differs.
  if (sink_ && !lookNoted_) {
    const std::string note = LookNote(*format, settings_.frame, display);
    if (!note.empty()) std::fprintf(settings_.log, "spindrel: %s\n", note.c_str());
    lookNoted_ = true;
  }
  if (!sink_) {
    std::fprintf(settings_.log, "spindrel: cannot record to \"%s\": %s\n", path.c_str(), error.c_str());
    failed_ = true;
    return false;
  }
  // The first picture starts at time 0 and already counts as one refresh. wroteAny_ stays false
  // until a picture has been handed to the sink.
  origin_ = now;
  lastAt_ = now;
  pending_ = display;
  pendingStart_ = 0;
  pendingRefreshes_ = 1;
  wroteAny_ = false;
  refreshes_ = 1;
  if (announce_) std::fprintf(settings_.log, "spindrel: recording to \"%s\"\n", path.c_str());
  return true;
}

void Recorder::AddFrame(const Machine& machine, Nanos now) {
  if (!active() || now < lastAt_) return;
  AddPicture(picture::CaptureDisplay(machine), now, machine.currentScene());
}

void Recorder::AddPicture(const picture::IndexedImage& display, Nanos now, std::string_view scene) {
  if (!active() || now < lastAt_) return;
  // A refresh at the very start time replaces the first picture without counting a second refresh.
  if (now == origin_) {
    pending_ = display;  // the same moment as the first picture
    return;
  }
  lastAt_ = now;
  ++refreshes_;
  if (SameLook(display, pending_)) {
    ++pendingRefreshes_;
  } else {
    std::string error;
    // The pending picture is written only now, once a different-looking picture replaces it and
    // its refresh count is known.
    if (!sink_->Write(pending_, pendingStart_, pendingRefreshes_, error)) {
      Fail(error);
      return;
    }
    wroteAny_ = true;
    pending_ = display;
    // Start times are relative to origin_: a change arriving 500 ms after origin_ starts at 500
    // ms.
    pendingStart_ = now - origin_;
    pendingRefreshes_ = 1;
  }
  if (settings_.progress) ShowProgress(scene, now);
}

bool Recorder::Stop(Nanos end) {
  if (!active()) return !failed_;
  const Nanos length = std::max<Nanos>(end - origin_, 0);
  // A refresh at the very end was never on screen.
  if (lastAt_ == end && lastAt_ != origin_) {
    --pendingRefreshes_;
    --refreshes_;
  }
  std::string error;
  bool ok = true;
  // With the last refresh dropped, a pending picture left with no refreshes is skipped, unless
  // nothing was written at all; then it still goes out with at least one refresh. Example: start
  // at 0, the same picture at 10 and 20 ms, Stop at 20: pendingRefreshes_ falls from 3 to 2.
  if (pendingRefreshes_ > 0 || !wroteAny_) {
    ok = sink_->Write(pending_, pendingStart_, std::max(pendingRefreshes_, 1), error);
  }
  if (ok) ok = sink_->Finish(length, error);
  // Frames are added to the total before the sink is dropped, even when finishing failed.
  const std::uint64_t frames = sink_->framesWritten();
  framesWritten_ += frames;
  const bool namedWhenComplete = sink_->namedWhenComplete();
  ClearProgress();
  sink_.reset();
  if (!ok) {
    const std::string removed = RemoveFailed(path_, namedWhenComplete);
    std::fprintf(settings_.log, "spindrel: recording \"%s\" failed: %s%s\n", path_.c_str(), error.c_str(),
                 removed.c_str());
    failed_ = true;
    return false;
  }
  if (announce_) {
    const std::string seconds = FormatSeconds(length);
    std::fprintf(settings_.log, "spindrel: recorded \"%s\": %s s, %llu display refreshes in %llu frames\n",
                 path_.c_str(), seconds.substr(0, seconds.size() - 4).c_str(),
                 static_cast<unsigned long long>(refreshes_), static_cast<unsigned long long>(frames));
  }
  announce_ = settings_.announce;
  return true;
}

void Recorder::Toggle(const Machine& machine, Nanos now) {
  if (active()) {
    Stop(now);
    return;
  }
  announce_ = true;
  // announce_ is set before Start so that the start line is printed. It is restored if Start
  // fails, because no Stop will restore it.
  if (!Start(NewRecordingPath(settings_.keyExtension), machine, now)) announce_ = settings_.announce;
}

void Recorder::Fail(const std::string& why) {
  ClearProgress();
  framesWritten_ += sink_->framesWritten();
  const bool namedWhenComplete = sink_->namedWhenComplete();
  sink_.reset();  // the file closed, the encoder gone
  const std::string removed = RemoveFailed(path_, namedWhenComplete);
  std::fprintf(settings_.log, "spindrel: recording \"%s\" stopped: %s%s\n", path_.c_str(), why.c_str(),
               removed.c_str());
  failed_ = true;
  announce_ = settings_.announce;
}

void Recorder::ShowProgress(std::string_view scene, Nanos now) {
  const auto wall = std::chrono::steady_clock::now();
  // Shows at most one progress line per 100 ms of host time; the first is always shown.
  if (progressShown_ && wall - lastProgress_ < std::chrono::milliseconds(100)) return;
  lastProgress_ = wall;
  const std::string t = FormatSeconds(now);
  // \r returns to the start of the line and ESC [K clears what a longer earlier line left behind.
  // The count shown is display refreshes.
  std::fprintf(settings_.log, "\rrecording %s: %.*s at %s s, %llu frames\x1b[K", path_.c_str(),
               static_cast<int>(scene.size()), scene.data(), t.substr(0, t.size() - 4).c_str(),
               static_cast<unsigned long long>(refreshes_));
  std::fflush(settings_.log);
  progressShown_ = true;
}

void Recorder::ClearProgress() {
  if (!progressShown_) return;
  std::fputs("\r\x1b[K", settings_.log);
  std::fflush(settings_.log);
  progressShown_ = false;
}

std::string NewRecordingPath(const std::string& extension) {
  std::string ignored;
  // An empty extension means .mp4 when FFmpeg's libraries load and .gif otherwise.
  const std::string ext = !extension.empty() ? extension : LoadLibav(ignored) != nullptr ? ".mp4" : ".gif";
  std::string name;
  for (int n = 1;; ++n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "spindrel-%03d", n);
    name = buf + ext;
    struct stat st {};
    // lstat is used, so a dangling symbolic link still counts as taken. Numbers go upward from
    // spindrel-001 and widen past 999; at 99999 that name is returned whether taken or not.
    if (::lstat(name.c_str(), &st) != 0 || n >= 99999) return name;
  }
}

bool CheckRecordTarget(const std::string& path, std::string& error) {
  const auto format = RecordFormatOf(path, error);
  if (!format) return false;
  if (*format == RecordFormat::kPngSequence) {
    const std::string dir = WithoutTrailingSlashes(path);
    if (IsFolder(dir)) return FolderWritable(dir, error);
    if (PathExists(dir)) {
      error = "\"" + dir + "\" is a file, not a folder";
      return false;
    }
    // A folder that does not exist yet needs a writable parent, where Open will make it with a
    // single mkdir.
    return FolderWritable(ParentOf(dir), error);
  }
  return FolderWritable(ParentOf(path), error);
}

}  // namespace spindrel::app
