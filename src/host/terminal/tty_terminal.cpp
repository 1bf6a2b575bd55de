#include "host/terminal/tty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/machine.h"

namespace spindrel::terminal {
namespace {

// What the signal handlers need to put the terminal back: plain values, read
// by handlers that may run at any moment.
struct Restore {
  int in = -1;   // the terminal's modes
  int out = -1;  // the terminal
  termios saved{};
  int heldOut = -1;  // what was printed meanwhile...
  int heldErr = -1;
  int realOut = -1;  // ...and where it goes
  int realErr = -1;
};
Restore g_restore;
volatile std::sig_atomic_t g_active = 0;  // the terminal is in the program's modes
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_continued = 0;
volatile std::sig_atomic_t g_stopAsked = 0;
int g_wakeWrite = -1;

constexpr std::array<int, 8> kCrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};
// SIGTTIN and SIGTTOU: the shell took the terminal (another process of the
// job stopped at once, on Ctrl-Z); the program puts the terminal back and
// stops too.
constexpr std::array<int, 6> kOwnSignals{SIGWINCH, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP};
std::array<struct sigaction, kCrashSignals.size()> g_oldCrash{};
std::array<struct sigaction, kOwnSignals.size()> g_oldOwn{};
alignas(16) std::array<char, 64 * 1024> g_altStack{};

void Wake() {
  if (g_wakeWrite < 0) return;
  const int saved = errno;
  const char c = 0;
  [[maybe_unused]] const ssize_t n = ::write(g_wakeWrite, &c, 1);
  errno = saved;
}

// Writes all of `bytes` to `fd`, waiting a little while the terminal takes
// nothing; gives up on an error (a terminal that is gone).
void WriteAll(int fd, const char* bytes, std::size_t size) {
  int waits = 0;
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN) && waits < 20) {
      ++waits;
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 50);
    } else {
      return;
    }
  }
}

// The held messages into the real standard output and error (safe in a
// signal handler).
void WriteHeld(int held, int real) {
  if (held < 0 || real < 0) return;
  if (::lseek(held, 0, SEEK_SET) != 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(held, buffer, sizeof buffer);
    if (n <= 0) return;
    WriteAll(real, buffer, static_cast<std::size_t>(n));
  }
}

// The terminal as it was (safe in a signal handler).
void PutBack() {
  if (g_active == 0) return;
  g_active = 0;
  WriteAll(g_restore.out, kLeaveScreen.data(), kLeaveScreen.size());
  ::tcsetattr(g_restore.in, TCSAFLUSH, &g_restore.saved);
}

void OnCrash(int sig) {
  const int wasActive = g_active;
  PutBack();
  if (wasActive != 0) {
    WriteHeld(g_restore.heldOut, g_restore.realOut);
    WriteHeld(g_restore.heldErr, g_restore.realErr);
  }
  // The handler is reset (SA_RESETHAND): the signal, held until this
  // returns, ends the process as it would have.
  ::raise(sig);
}

void OnSignal(int sig) {
  switch (sig) {
    case SIGWINCH: g_resized = 1; break;
    case SIGCONT: g_continued = 1; break;
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU: g_stopAsked = 1; break;
    case SIGHUP: Machine::pendingSignal = SIGHUP; break;
    default: break;
  }
  Wake();
}

void PutBackAtExit() { PutBack(); }

void HoldOutput(int fd, const char* name, int& held, int& real) {
  held = ::memfd_create(name, MFD_CLOEXEC);
  if (held < 0) return;
  real = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (real < 0 || ::dup2(held, fd) < 0) {
    ::close(held);
    held = -1;
    if (real >= 0) ::close(real);
    real = -1;
  }
}

void ReleaseOutput(int fd, int& held, int& real) {
  if (held < 0) return;
  ::dup2(real, fd);
  WriteHeld(held, fd);
  ::close(held);
  ::close(real);
  held = -1;
  real = -1;
}

}  // namespace

std::unique_ptr<TtyTerminal> TtyTerminal::Open(std::string& error) {
  const char* why = nullptr;
  const char* term = std::getenv("TERM");
  if (::isatty(STDIN_FILENO) == 0) {
    why = "standard input is not a terminal";
  } else if (::isatty(STDOUT_FILENO) == 0) {
    why = "standard output is not a terminal";
  } else if (term == nullptr || *term == '\0') {
    why = "TERM is not set";
  } else if (std::strcmp(term, "dumb") == 0) {
    why = "TERM is \"dumb\"";
  }
  if (why != nullptr) {
    error = std::string("--terminal needs a terminal, and ") + why +
            " (over ssh, ssh -t gives one); without one, use --headless, or --record FILE for a video";
    return nullptr;
  }
  std::unique_ptr<TtyTerminal> tty(new TtyTerminal);
  if (!tty->Take(error)) return nullptr;
  return tty;
}

bool TtyTerminal::Take(std::string& error) {
  in_ = STDIN_FILENO;
  if (::tcgetattr(in_, &g_restore.saved) != 0) {
    error = std::string("--terminal: cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  // A writer of its own that never waits, whatever standard output's flags.
  const char* name = ::ttyname(STDOUT_FILENO);
  out_ = name != nullptr ? ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (out_ < 0) out_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  std::array<int, 2> wake{-1, -1};
  if (::pipe2(wake.data(), O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead_ = wake[0];
    g_wakeWrite = wake[1];
  }
  g_restore.in = in_;
  g_restore.out = out_;

  std::fflush(stdout);
  std::fflush(stderr);
  HoldOutput(STDOUT_FILENO, "spindrel-stdout", g_restore.heldOut, g_restore.realOut);
  if (::isatty(STDERR_FILENO) != 0) HoldOutput(STDERR_FILENO, "spindrel-stderr", g_restore.heldErr, g_restore.realErr);

  stack_t stack{};
  stack.ss_sp = g_altStack.data();
  stack.ss_size = g_altStack.size();
  ::sigaltstack(&stack, nullptr);
  struct sigaction crash {};
  crash.sa_handler = &OnCrash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) ::sigaction(kCrashSignals[i], &crash, &g_oldCrash[i]);
  struct sigaction own {};
  own.sa_handler = &OnSignal;
  sigemptyset(&own.sa_mask);
  own.sa_flags = 0;
  for (std::size_t i = 0; i < kOwnSignals.size(); ++i) ::sigaction(kOwnSignals[i], &own, &g_oldOwn[i]);
  static bool atExit = false;
  if (!atExit) {
    std::atexit(&PutBackAtExit);
    atExit = true;
  }
  EnterRaw();
  return true;
}

void TtyTerminal::EnterRaw() {
  termios raw = g_restore.saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Ctrl-C, Ctrl-Z and Ctrl-\ still signal (ISIG stays).
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(in_, TCSANOW, &raw);
  WriteAll(out_, kEnterScreen.data(), kEnterScreen.size());
  g_active = 1;
}

void TtyTerminal::Leave() { PutBack(); }

TtyTerminal::~TtyTerminal() {
  std::fflush(stdout);
  std::fflush(stderr);
  Leave();
  for (std::size_t i = 0; i < kOwnSignals.size(); ++i) ::sigaction(kOwnSignals[i], &g_oldOwn[i], nullptr);
  for (std::size_t i = 0; i < kCrashSignals.size(); ++i) ::sigaction(kCrashSignals[i], &g_oldCrash[i], nullptr);
  ReleaseOutput(STDOUT_FILENO, g_restore.heldOut, g_restore.realOut);
  ReleaseOutput(STDERR_FILENO, g_restore.heldErr, g_restore.realErr);
  g_wakeWrite = -1;
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (out_ >= 0) ::close(out_);
  g_restore = Restore{};
}

Nanos TtyTerminal::Now() const {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<Nanos>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

long TtyTerminal::Write(std::string_view bytes) {
  for (;;) {
    const ssize_t n = ::write(out_, bytes.data(), bytes.size());
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR || errno == EAGAIN) return 0;  // a signal (SIGTTOU): the host sees it first
    return -1;
  }
}

bool TtyTerminal::Read(std::string& into) {
  if (hungUp_) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(in_, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < sizeof buffer) return true;
      continue;
    }
    // EINTR: a signal (SIGTTIN, the shell has the terminal); EIO from a
    // terminal this process no longer reads as the foreground: both for the
    // host to see first. EIO in the foreground: the terminal is gone.
    if (n < 0 && errno == EIO && ::tcgetpgrp(in_) == ::getpgrp()) hungUp_ = true;
    return !hungUp_;
  }
}

void TtyTerminal::Wait(Nanos until, bool forWrite) {
  std::array<pollfd, 3> fds{{{in_, POLLIN, 0}, {wakeRead_, POLLIN, 0}, {out_, POLLOUT, 0}}};
  const Nanos left = std::max<Nanos>(0, until - Now());
  const timespec ts{static_cast<time_t>(left / kNanosPerSecond), static_cast<long>(left % kNanosPerSecond)};
  const int ready = ::ppoll(fds.data(), forWrite ? 3 : 2, &ts, nullptr);
  if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hungUp_ = true;
  if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
    char drain[64];
    while (::read(wakeRead_, drain, sizeof drain) > 0) {
    }
  }
}

void TtyTerminal::Size(int& cols, int& rows) {
  winsize ws{};
  if (::ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols = ws.ws_col;
    rows = ws.ws_row;
  } else {
    cols = 80;
    rows = 24;
  }
}

unsigned TtyTerminal::TakeEvents() {
  unsigned events = 0;
  if (g_resized != 0) {
    g_resized = 0;
    events |= kResized;
  }
  if (g_continued != 0) {
    g_continued = 0;
    events |= kContinued;
    // Stopped and continued from outside (SIGSTOP): whatever the shell did
    // to the terminal meanwhile, it is the program's again.
    EnterRaw();
  }
  if (g_stopAsked != 0) {
    g_stopAsked = 0;
    events |= kStopAsked;
  }
  return events;
}

void TtyTerminal::Suspend() {
  std::fflush(stdout);
  std::fflush(stderr);
  // The shell may have taken the terminal already (the other processes of
  // the job stopped at once): putting it back must not stop the process by
  // SIGTTOU before it can stop itself.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction ttou {};
  ::sigaction(SIGTTOU, &ignore, &ttou);
  Leave();
  ::sigaction(SIGTTOU, &ttou, nullptr);
  // Stopped as Ctrl-Z stops a program: by SIGTSTP, with what it does by
  // default.
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction own {};
  ::sigaction(SIGTSTP, &stop, &own);
  ::kill(::getpid(), SIGTSTP);
  ::sigaction(SIGTSTP, &own, nullptr);
  // Going on: the terminal's modes as the shell left them are the ones to
  // put back at the end.
  g_continued = 0;
  ::tcgetattr(in_, &g_restore.saved);
  EnterRaw();
}

}  // namespace spindrel::terminal
