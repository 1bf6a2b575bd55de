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

#include "app/record/matroska_raw.h"

extern char** environ;

namespace spindrel::app {

bool ProgramFound(const std::string& program) {
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  const std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = dirs.find(':', start);
    const std::string_view dir = dirs.substr(start, colon == std::string_view::npos ? colon : colon - start);
    // An empty entry is the current folder.
    const std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    start = colon + 1;
  }
}

std::vector<std::string> FfmpegArguments(const std::string& program, const VideoEncoding& encoding,
                                         const TimeBase& timeBase, const std::string& path) {
  const char* format = encoding.layout == FrameLayout::kYuv420   ? "yuv420p"
                       : encoding.layout == FrameLayout::kYuv444 ? "yuv444p"
                                                                 : "bgr0";
  std::vector<std::string> args = {
      program, "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "matroska", "-i", "pipe:0", "-vf",
      "setsar=" + std::to_string(encoding.aspectNum) + "/" + std::to_string(encoding.aspectDen), "-an",
      // Every frame as it comes, at its own time.
      "-fps_mode", "passthrough", "-enc_time_base", std::to_string(timeBase.num) + ":" + std::to_string(timeBase.den),
      "-pix_fmt", format};
  if (encoding.bt709) {
    args.insert(args.end(),
                {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"});
  }
  args.insert(args.end(), {"-c:v", encoding.encoder});
  for (const auto& [name, value] : encoding.options) args.insert(args.end(), {"-" + name, value});
  args.insert(args.end(), {"-f", encoding.muxer, "file:" + path});  // never read as an option or a protocol
  return args;
}

FfmpegPipe::~FfmpegPipe() {
  std::string ignored;
  Close(ignored);
}

bool FfmpegPipe::Start(const std::vector<std::string>& argv, std::string& error) {
  name_ = argv.at(0);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  (void)::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);  // fewer wake-ups; the default also works

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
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
    error = rc == ENOENT ? "the " + name_ + " program was not found" : "cannot run " + name_ + ": " + std::strerror(rc);
    return false;
  }
  pid_ = pid;
  fd_ = fds[1];
  return true;
}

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

bool FfmpegPipe::Close(std::string& error) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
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
  if (!pipe_.Start(FfmpegArguments(program_, encoding_, timeline_.timeBase(), path), error)) return false;
  const char(&fourcc)[5] = encoding_.layout == FrameLayout::kYuv420   ? "I420"
                           : encoding_.layout == FrameLayout::kYuv444 ? "444P"
                                                                      : "BGR\0";
  const std::vector<std::uint8_t> header = MatroskaRawHeader(encoding_.width, encoding_.height, fourcc);
  return pipe_.Write(header.data(), header.size(), error);
}

bool FfmpegSink::Write(const picture::IndexedImage& picture, Nanos start, int refreshes, std::string& error) {
  if (holding_ && !WriteHeld(start, error)) return false;
  held_ = picture;
  heldStart_ = start;
  heldRefreshes_ = refreshes;
  holding_ = true;
  return true;
}

bool FfmpegSink::WriteHeld(Nanos end, std::string& error) {
  holding_ = false;
  const auto frames = timeline_.FramesOf(heldStart_, heldRefreshes_, end);
  if (frames.empty()) return true;
  maker_.Make(held_, bytes_);
  const TimeBase tb = timeline_.timeBase();
  for (const VideoTimeline::Frame& f : frames) {
    const std::int64_t micros =
        static_cast<std::int64_t>((static_cast<__int128>(f.pts) * tb.num * 1'000'000 + tb.den / 2) / tb.den);
    const std::vector<std::uint8_t> head = MatroskaRawFrameHead(micros, bytes_.size());
    if (!pipe_.Write(head.data(), head.size(), error) || !pipe_.Write(bytes_.data(), bytes_.size(), error)) {
      return false;
    }
  }
  return true;
}

bool FfmpegSink::Finish(Nanos end, std::string& error) {
  if (holding_ && !WriteHeld(end, error)) {
    std::string ignored;
    pipe_.Close(ignored);
    return false;
  }
  return pipe_.Close(error);
}

}  // namespace spindrel::app
