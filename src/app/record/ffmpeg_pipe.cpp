/*
 * Makes videos by running an ffmpeg program and feeding it raw frames through a pipe. ProgramFound
 * checks that the program can be run, and FfmpegArguments builds its command line.
 * FfmpegPipe::Start spawns the program with the pipe as its standard input, Write pushes bytes
 * into it, and Close ends its input and waits for it to exit. FfmpegSink joins these steps: Open
 * starts the pipe, each Write turns a picture into one raw frame and sends it once per refresh,
 * and Finish closes the pipe. The pipe's fd_ and pid_ are -1 whenever no program is running.
 */
#include "app/record/ffmpeg_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "picture/frame_fit.h"

extern char** environ;

namespace spindrel::app {

bool ProgramFound(const std::string& program) {
  if (program.empty()) return false;
  // A name containing a slash is checked as a path and never searched in PATH.
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  // When PATH is not set, this fixed list is searched instead.
  const std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = dirs.find(':', start);
    // On the last entry colon is npos, so substr takes the rest of the string; for "/usr/bin:/bin"
    // the loop tries "/usr/bin", then moves to 9 and tries "/bin".
    const std::string_view dir = dirs.substr(start, colon == std::string_view::npos ? colon : colon - start);
    // An empty entry is the current folder.
    const std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    start = colon + 1;
  }
}

std::vector<std::string> FfmpegArguments(const std::string& program, RecordFormat format, const std::string& path,
                                         const picture::FrameSize& size) {
  const bool sized = size.chosen();
  // A chosen size means frames of that size are sent, as 4:2:0 planes for mp4 and webm, or as
  // 32-bit bgra pixels for mkv.
  const bool planar = sized && format != RecordFormat::kMkv;  // fed as yuv420p
  const std::string frame =
      sized ? std::to_string(size.width) + "x" + std::to_string(size.height)
            : std::to_string(picture::kFrameWidth) + "x" + std::to_string(picture::kFrameHeightWide);
  // The input pixel format must match what FfmpegSink::Write sends: yuv420p from SplitYuv420, bgra
  // from the fitter for mkv, or rgb24 from the palette expansion when no size is chosen.
  std::vector<std::string> args = {program,       "-hide_banner",
                                   "-loglevel",   "error",
                                   "-nostdin",    "-y",
                                   "-f",          "rawvideo",
                                   "-pix_fmt",    planar ? "yuv420p" : sized ? "bgra" : "rgb24",
                                   "-video_size", frame,
                                   "-framerate",  "25175000/359200",
                                   "-i",          "pipe:0",
                                   "-vf",         sized ? "setsar=1" : "setsar=5/6",
                                   "-an",         "-xerror"};  // any write error fails, the index's at the end too
  if (planar) {
    // Frames of a chosen size come as 4:2:0 Y'CbCr, converted here: the
    // encoder takes them as they are.
    args.insert(args.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range",
                             "tv", "-pix_fmt", "yuv420p"});
    if (format == RecordFormat::kMp4) {
      args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-f", "mp4"});
    } else {
      args.insert(args.end(), {"-c:v", "libvpx-vp9", "-lossless", "1", "-deadline", "realtime", "-cpu-used", "8",
                               "-row-mt", "1", "-f", "webm"});
    }
    args.push_back("file:" + path);
    return args;
  }
  // Frames of the native size, and sized mkv, are re-encoded without loss: ffv1 in bgr0 for mkv,
  // and 4:4:4 planes for mp4 and webm.
  switch (format) {
    case RecordFormat::kMp4:
      args.insert(args.end(),
                  {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv444p", "-f", "mp4"});
      break;
    case RecordFormat::kMkv:
      args.insert(args.end(), {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0", "-f", "matroska"});
      break;
    // Any format other than mp4 and mkv becomes lossless VP9 in WebM.
    default:
      args.insert(args.end(), {"-c:v", "libvpx-vp9", "-lossless", "1", "-pix_fmt", "yuv444p", "-deadline", "realtime",
                               "-cpu-used", "8", "-row-mt", "1", "-f", "webm"});
      break;
  }
  args.push_back("file:" + path);  // never read as an option or a protocol
  return args;
}

FfmpegPipe::~FfmpegPipe() {
  std::string ignored;
  Close(ignored);
}

bool FfmpegPipe::Start(const std::vector<std::string>& argv, std::string& error) {
  // at() throws on an empty argv.
  name_ = argv.at(0);
  int fds[2];
  // O_CLOEXEC keeps both ends out of the child; only the read end is duplicated onto its standard
  // input, and dup2 does not carry the close-on-exec flag to the copy.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  (void)::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);  // fewer wake-ups; the default also works

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  // Standard output is discarded, while standard error is inherited, so the program's messages
  // appear on this program's terminal.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // SIGPIPE, SIGINT and SIGTERM are reset to their default actions and the child's mask is
  // emptied, so signal settings of this process, such as a SIGPIPE blocked during Write, do not
  // pass to the child.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);  // its own group: terminal signals stay with us
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, name_.c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    // posix_spawnp returns its error code instead of setting errno.
    error = rc == ENOENT ? "the " + name_ + " program was not found" : "cannot run " + name_ + ": " + std::strerror(rc);
    return false;
  }
  pid_ = pid;
  fd_ = fds[1];
  return true;
}

// Loops until every byte is written, continuing after short writes and after EINTR.
bool FfmpegPipe::Write(const std::uint8_t* data, std::size_t size, std::string& error) {
  if (fd_ < 0) {
    error = name_ + " is not running";
    return false;
  }
  // A program that stopped reading must not end this one with SIGPIPE: the
  // signal is held while writing and a pending one taken away.
  sigset_t pipeSet;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  sigset_t old;
  // With SIGPIPE blocked, a write to a pipe that has no reader fails with EPIPE.
  sigprocmask(SIG_BLOCK, &pipeSet, &old);
  int err = 0;
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  if (err == EPIPE) {
    sigset_t pending;
    sigpending(&pending);
    // The pending SIGPIPE is removed only when it was not already blocked before this call, so
    // that unblocking it does not deliver it; sigtimedwait with a zero timeout takes it without
    // waiting.
    if (sigismember(&pending, SIGPIPE) == 1 && sigismember(&old, SIGPIPE) == 0) {
      const timespec zero{};
      (void)sigtimedwait(&pipeSet, nullptr, &zero);
    }
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (err == 0) return true;
  ::close(fd_);
  fd_ = -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  error = err == EPIPE ? name_ + " stopped early (" + Ended(status) + "); its message, if any, is above"
                       : "cannot write to " + name_ + ": " + std::strerror(err);
  return false;
}

// Closing the input gives the program end of file, which lets it finish the output before it
// exits.
bool FfmpegPipe::Close(std::string& error) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // Nothing was started, or the child was already reaped by a failed Write.
  if (pid_ <= 0) return true;
  int status = 0;
  pid_t r;
  while ((r = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (r < 0) {
    error = "lost track of " + name_;
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = name_ + " failed (" + Ended(status) + "); its message, if any, is above";
  return false;
}

std::string FfmpegPipe::Ended(int status) const {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by signal ") + std::to_string(WTERMSIG(status));
  return "ended";
}

bool FfmpegSink::Open(const std::string& path, std::string& error) {
  if (!ProgramFound(program_)) {
    error = "the " + program_ + " program, which makes the video, was not found (install the Debian package ffmpeg)";
    return false;
  }
  return pipe_.Start(FfmpegArguments(program_, format_, path, size_), error);
}

// The start time is not used; the picture is sent `refreshes` times, so at the fixed input rate a
// picture held for 3 refreshes becomes 3 identical frames.
bool FfmpegSink::Write(const picture::IndexedImage& picture, Nanos /*start*/, int refreshes, std::string& error) {
  if (size_.chosen()) {
    const std::uint8_t* bytes = nullptr;
    std::size_t count = 0;
    if (format_ == RecordFormat::kMkv) {
      // The fitted 32-bit pixels are sent as raw bytes, which ffmpeg reads as bgra.
      const std::vector<std::uint32_t>& frame = fitter_.Fit(picture, size_);
      bytes = reinterpret_cast<const std::uint8_t*>(frame.data());
      count = frame.size() * sizeof(std::uint32_t);
    } else {
      // The fitter produces Y'CbCr pixels, which SplitYuv420 separates into the planes in rgb_,
      // using the rows the fitter reports as changed.
      picture::SplitYuv420(fitter_.Fit(picture, size_, picture::PixelSpace::kYuv709), size_.width, size_.height,
                           fitter_.changedRows(), rgb_);
      bytes = rgb_.data();
      count = rgb_.size();
    }
    for (int i = 0; i < refreshes; ++i) {
      if (!pipe_.Write(bytes, count, error)) return false;
      ++frames_;
    }
    return true;
  }
  // Without a chosen size, the picture is scaled to the native frame and each palette index is
  // expanded to three RGB bytes.
  picture::ScaleToFrame(picture, picture::kFrameWidth, picture::kFrameHeightWide, frame_);
  rgb_.resize(frame_.pixels.size() * 3);
  std::uint8_t* out = rgb_.data();
  const std::uint8_t* pal = frame_.palette.data();
  const std::size_t entries = frame_.palette.size() / 3;
  for (std::uint8_t p : frame_.pixels) {
    // An index past the end of the palette becomes black.
    if (p < entries) {
      std::memcpy(out, pal + 3 * p, 3);
    } else {
      std::memset(out, 0, 3);
    }
    out += 3;
  }
  for (int i = 0; i < refreshes; ++i) {
    if (!pipe_.Write(rgb_.data(), rgb_.size(), error)) return false;
    ++frames_;
  }
  return true;
}

bool FfmpegSink::Finish(Nanos /*end*/, std::string& error) { return pipe_.Close(error); }

}  // namespace spindrel::app
