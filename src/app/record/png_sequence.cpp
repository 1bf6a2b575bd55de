/*
 * Writes a recording as numbered PNG files in one folder. Open makes or reuses the folder. Each
 * Write encodes the picture once into bytes_ and saves those same bytes under as many consecutive
 * names as the picture stayed up for refreshes. frames_ is both the next file's number and the
 * count reported to the recorder, so the files run without gaps from frame000000.png.
 */
#include "app/record/png_sequence.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/files/paths.h"
#include "picture/frame_fit.h"

namespace spindrel::app {

std::string PngSequence::FileName(std::uint64_t index) {
  char name[32];
  // Six digits, zero padded: index 42 gives frame000042.png, and from 1000000 upward the number
  // simply grows wider.
  std::snprintf(name, sizeof name, "frame%06llu.png", static_cast<unsigned long long>(index));
  return name;
}

bool PngSequence::Open(const std::string& path, std::string& error) {
  folder_ = WithoutTrailingSlashes(path);
  if (PathExists(folder_)) {
    if (!IsFolder(folder_)) {
      error = "it is a file, not a folder";
      return false;
    }
  } else if (::mkdir(folder_.c_str(), 0777) != 0) {
    error = std::string("cannot make the folder: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool PngSequence::Write(const picture::IndexedImage& picture, Nanos /*start*/, int refreshes, std::string& error) {
  if (size_.chosen()) {
    bytes_ = EncodePngRgb(size_.width, size_.height, fitter_.Fit(picture, size_).data());
  } else {
    picture::ScaleToFrame(picture, picture::kFrameWidth, picture::kFrameHeightWide, frame_);
    bytes_ = EncodePng(frame_);
  }
  if (bytes_.empty()) {
    error = "the picture could not be encoded";
    return false;
  }
  for (int i = 0; i < refreshes; ++i) {
    const std::string path = folder_ + "/" + FileName(frames_);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    // Cleared so that a short write that sets no errno reports "write error" rather than a stale
    // reason.
    errno = 0;
    const bool written = std::fwrite(bytes_.data(), 1, bytes_.size(), f) == bytes_.size();
    const int writeErr = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
      const int err = !written ? writeErr : errno;
      std::remove(path.c_str());  // a cut picture is not left among the whole ones
      error = path + ": " + (err != 0 ? std::strerror(err) : "write error");
      return false;
    }
    ++frames_;
  }
  return true;
}

bool PngSequence::Finish(Nanos /*end*/, std::string& /*error*/) { return true; }

}  // namespace spindrel::app
