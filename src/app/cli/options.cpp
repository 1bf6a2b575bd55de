/*
 * Turns argv into an Options value, checking each option's value and then the combinations of
 * options, and builds the help text. ParseCommandLine records whose command line it is, runs
 * Parse, and on failure rewrites the message in page parameter names (InPageWords) and escapes its
 * control characters (Visible). Parse reads the arguments left to right: a "--name=value" argument
 * is split into name and inline value, and the needValue and noValue lambdas decide whether the
 * next argv entry is consumed. The page's command line is limited to the kPageParameters table
 * plus --fast, and each entry may appear only once. Lines from --keys and --key all go into
 * o.script, in the order given.
 */
#include "app/cli/options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "app/record/record_format.h"
#include "app/record/video_timeline.h"
#include "core/clock.h"

namespace spindrel::app {

// The scene list is spliced in from SceneNameList, which reads the same kSceneNames table that
// IsSceneName checks, so the help names exactly the scenes that are accepted.
std::string UsageText() {
  return R"(Usage: spindrel [OPTION]...
Plays the Spindrel demo: seven scenes and an interactive line toy, as a 1990s
PC with a VGA card showed them. With no options it opens a window.

Running:
  --headless              no window; the virtual clock runs as fast as the
                          host allows (stops after one hour of virtual time
                          unless --until names a later time since start)
  --keys FILE             key script, one "WHEN KEY [KEY ...]" per line;
                          '-' reads standard input
  --key 'WHEN KEYS'       one key-script line; repeatable
  --seed N                random seed (default: from the clock)
  --speed NAME|OPS        emulated machine: 386, 486 (default), pentium, max,
                          or a number of operations per second
  --snapshot WHEN:FILE    save the display at WHEN as .png or .txt; repeatable
  --trace                 print scene starts and the exit on stderr
  --stats                 at the end, one line on stderr: in a window "N
                          pictures shown, L late, D dropped" (late: shown
                          more than 2 ms after their refresh was due);
                          headless (and with --terminal) "N refreshes
                          computed, F frames written"
  --until WHEN            stop the run at WHEN (exit code 0)
  --record FILE           record the display in virtual time, every refresh:
                          FILE.gif, FILE.mp4, .mkv or .webm (videos, each
                          new picture a frame at its time), or a folder (end
                          it with /) of numbered PNG pictures
  --from WHEN             begin the recording at WHEN (default: the start)
  --record-size WxH       frame size of the recording, e.g. 1440x1080: the
                          picture 4:3 (or square with --aspect square), sharp
                          scaled, centred on black (default: 640x400 for
                          videos and pictures, 640x480 for GIF)
  --record-fps RATE       a video at a constant frame rate: refresh (one
                          frame per display refresh, 70.086 a second), or
                          frames a second (60, 30000/1001); by default each
                          picture is one frame at the time it appeared
  --record-quality lossless|visual   an .mp4's encoding: lossless (the
                          default below 1440x1080) or visually lossless
                          (H.264 at CRF 10, the default from 1440x1080)
  --save-keys FILE        write every key that entered the keyboard buffer,
                          with its virtual time, as a key script that
                          replays the session (with the seed and speed it
                          names)
  --start-at SCENE        play from SCENE: the scenes before it run unshown
                          at full speed, each answered as soon as it can be
                          left
  --font FILE             8x16 console font (PSF1 or PSF2, gzip or plain)
  --cache-dir DIR         keep the cache files PLASMA.IMG and MANDEL.IMG in
                          DIR (default: the current directory); @user-cache
                          is $XDG_CACHE_HOME/spindrel or ~/.cache/spindrel,
                          created when missing
  --frame-hashes FILE     write a hash of the picture and of the palette for
                          every display refresh (to compare whole runs)

Window:
  --fullscreen            start in fullscreen
  --scale N               first window size as a multiple of 320x240
  --filter nearest|sharp|linear   scaling (default sharp)
  --look sharp|crt|crt-mask   sharp (default): scaled by --filter; crt: as
                          a VGA monitor showed it, 400 scan lines through a
                          phosphor mask, chosen by the picture's size (from
                          800 rows high; smaller stays sharp), drawn on the
                          window's surface. Also for --record-size videos
                          and pictures, without the mask (crt-mask keeps
                          it); sizes with even lines over 1440x1080:
                          1600x1200, 2400x1800, 2880x2160
  --aspect 4:3|square     picture shape (default 4:3, as on a CRT); also
                          for --record-size
  --vsync                 present at the monitor's rate
  --renderer auto|gpu|surface   gpu: SDL's renderer scales the picture on
                          the graphics card; surface: scaled in memory into
                          the window's own pixels, OpenGL never loaded;
                          auto (default): gpu with a graphics card, surface
                          without one (or where OpenGL runs on the processor)

Terminal:
  --terminal              play in this text terminal instead of a window (also
                          over ssh -t): the picture in coloured half blocks,
                          text as characters, keys from the terminal; Ctrl-C
                          ends the program, Ctrl-Z stops it
  --colors truecolor|256|16   the terminal's colours (default: what TERM and
                          COLORTERM say, or 24-bit when the terminal shows it
                          has them)

  --help                  show this help and exit
  --version               show the version and exit

WHEN is 12.5s or 250ms (virtual time since start), SCENE or SCENE+1.5s
(relative to the first start of that scene), or for snapshots "exit".
Scenes: )" +
         SceneNameList() + R"(
Keys: Esc Enter Space Tab Backspace Up Down Left Right Home End PgUp PgDn Ins
Del F1..F12 Ctrl-A..Ctrl-Z Alt-A..Alt-Z Alt-0..Alt-9 Ctrl-Break, any printable
character, "text" to type a string, and Code-C-S for any character code C and
scan code S. A line "WHEN stop" ends the run at WHEN.

Exit status: 0 at the end of the demo or on a quit key; 2 for a usage error;
1 when there is no display (for --terminal: no terminal) or console font, or a
snapshot or the recording could not be made; 100, 101 or a DOS error number
(2, 3, 4, 5) when a cache file fails; 124 when a headless run reaches one hour
of virtual time; 255 after Ctrl-Break; 130, 143 or 129 after SIGINT, SIGTERM or
SIGHUP (Ctrl-C in the terminal is SIGINT); 141 when standard output or error
was closed under it (SIGPIPE).
)";
}

namespace {

// Named speeds map to their constants, and "max" also sets speedMax. Anything else must be a whole
// decimal number from 1000 to kSpeedMax, such as "25000000".
bool ParseSpeed(const std::string& value, Options& o, std::string& error) {
  // Stored as written before any check, so a numeric speed keeps its digits here. On failure the
  // value does not matter, because Parse returns false.
  o.speedName = value;
  if (value == "386")
    o.opsPerSecond = kSpeed386;
  else if (value == "486")
    o.opsPerSecond = kSpeed486;
  else if (value == "pentium")
    o.opsPerSecond = kSpeedPentium;
  else if (value == "max") {
    o.opsPerSecond = kSpeedMax;
    o.speedMax = true;
  } else {
    char* end = nullptr;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    // strtoll leaves `end` at the terminator for an empty string, so the `*end` test alone would
    // accept "" as 0. The empty check rules that out. A suffix such as "12k" stops `end` at 'k'
    // and is refused.
    if (value.empty() || *end != '\0' || n < 1000 || n > kSpeedMax) {
      error = "--speed: expected 386, 486, pentium, max or operations per second (1000.." + std::to_string(kSpeedMax) +
              "), not \"" + value + "\"";
      return false;
    }
    o.opsPerSecond = n;
  }
  return true;
}

// "WxH": even, 320x200 up to 7680x4320.
bool ParseRecordSize(const std::string& value, Options& o, std::string& error) {
  // The first 'x' splits the value. In "640x480x2" the height text is "480x2", and strtol stops at
  // its 'x', so the value is refused.
  const auto x = value.find('x');
  char* end = nullptr;
  long w = -1;
  long h = -1;
  // The 'x' must have at least one character on each side. "x480" and "640x" keep the -1 sentinels
  // and get the format message.
  if (x != std::string::npos && x > 0 && x + 1 < value.size()) {
    const std::string ws = value.substr(0, x);
    const std::string hs = value.substr(x + 1);
    w = std::strtol(ws.c_str(), &end, 10);
    // strtol would accept a leading sign or leading spaces, as in "-640" or " 640". Requiring a
    // digit first makes only plain digits count.
    if (*end != '\0' || !std::isdigit(static_cast<unsigned char>(ws[0]))) w = -1;
    h = std::strtol(hs.c_str(), &end, 10);
    if (*end != '\0' || !std::isdigit(static_cast<unsigned char>(hs[0]))) h = -1;
  }
  // -1 marks a malformed side. A number too large for strtol is clamped rather than marked, and
  // the range test below refuses it.
  if (w < 0 || h < 0) {
    error = "--record-size: expected WIDTHxHEIGHT (e.g. 1440x1080), not \"" + value + "\"";
    return false;
  }
  if (w < 320 || h < 200 || w > 7680 || h > 4320) {
    error = "--record-size: " + value + " is out of range (320x200 up to 7680x4320)";
    return false;
  }
  // The evenness test runs after the range test. "1441x1080" is inside the range but is refused
  // here.
  if (w % 2 != 0 || h % 2 != 0) {
    error = "--record-size: width and height must be even (video encoders need it), not " + value;
    return false;
  }
  o.recordWidth = static_cast<int>(w);
  o.recordHeight = static_cast<int>(h);
  return true;
}

// The options the page's URL parameters stand for, with the parameter each
// is named by in the page's messages; the page has no files, window or
// recordings of its own for the others. (--frame-hashes writes into the
// page's memory, where its script reads the lines.)
struct PageParameter {
  const char* option;
  const char* parameter;
};
// The keys= parameter stands for two options, --keys and --key. Both the lookup in InPageWords and
// the lookup in RepeatedParameter take the first row whose option matches.
constexpr PageParameter kPageParameters[] = {
    {"--trace", "--trace"},   {"--seed", "seed="},      {"--speed", "speed="},
    {"--headless", "fast=1"}, {"--until", "until="},    {"--keys", "keys="},
    {"--key", "keys="},       {"--start-at", "start="}, {"--frame-hashes", "hashes=1"},
};

// --fast is the page's own switch and has no row in the table. On the program's command line it
// reaches the final else in Parse and is reported as unknown.
bool PageTakes(const std::string& arg) {
  if (arg == "--fast") return true;  // the page's own: each fast= value as given (0 or 1)
  for (const PageParameter& p : kPageParameters) {
    if (arg == p.option) return true;
  }
  return false;
}

// A message about an option, in the page's words: it begins with the
// parameter the option stands for.
std::string InPageWords(const std::string& error) {
  for (const PageParameter& p : kPageParameters) {
    const std::string_view option = p.option;
    // The character after the option must be ':' or ' '. This keeps "--key" from matching a
    // "--keys: cannot read ..." message, where the next character is 's'. "--headless takes no
    // value" becomes "fast=1 takes no value".
    if (error.starts_with(option) && error.size() > option.size() &&
        (error[option.size()] == ':' || error[option.size()] == ' ')) {
      return p.parameter + error.substr(option.size());
    }
  }
  return error;
}

// The parameter a repeated option stands for, in a message: "seed=",
// "fast=" (the table names a flag with its value: "fast=1").
std::string RepeatedParameter(const std::string& option) {
  if (option == "--fast") return "fast=";
  for (const PageParameter& p : kPageParameters) {
    if (option != p.option) continue;
    std::string parameter = p.parameter;
    if (parameter.ends_with("=1")) parameter.pop_back();
    return parameter;
  }
  return option;
}

// `text` with its control characters written as \xNN: a message quoting a
// value cannot move the terminal's cursor, clear it or end early.
std::string Visible(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

// On a false return, `error` holds the first problem found, and `o` may already hold values from
// earlier arguments.
bool Parse(int argc, char** argv, Options& o, std::string& error, CommandLine kind) {
  // Options leaves opsPerSecond at 0, so the 486 rate is set here. A later --speed overwrites it.
  o.opsPerSecond = kSpeed486;
  int keyLine = 0;
  // Holds option names without values. --trace and --key never enter it, so they may repeat.
  std::vector<std::string> pageParameters;  // given so far, to refuse a repeated one
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasInline = false;
    // Only "--" arguments split at the first '='. The value may itself contain '=', as in
    // "--snapshot=exit:a=b.png". "-h" is never split.
    if (arg.starts_with("--")) {
      if (const auto eq = arg.find('='); eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasInline = true;
      }
    }
    // The check uses the name without its inline value, so "--seed=5" is judged as "--seed".
    if (kind == CommandLine::kPage && !PageTakes(arg)) {
      error = arg + " has no use in the page; its parameters are seed=, speed=, keys=, fast=1, until= and start=";
      return false;
    }
    if (kind == CommandLine::kPage) {
      // Each parameter once (--key lines come from one keys= value).
      if (arg != "--trace" && arg != "--key") {
        // --headless and --fast are kept under their own names, so the repeat check compares each
        // of them only with itself.
        if (std::find(pageParameters.begin(), pageParameters.end(), arg) != pageParameters.end()) {
          error = "the parameter " + RepeatedParameter(arg) + " is given more than once";
          return false;
        }
        pageParameters.push_back(arg);
      }
      // fast=0 or fast=1 comes as --fast=0 or --fast=1.
      if (arg == "--fast") {
        // A bare "--fast" has an empty value and is refused. Only the inline forms "--fast=0" and
        // "--fast=1" pass.
        if (value != "0" && value != "1") {
          error = "fast= takes 0 or 1, not \"" + value + "\"";
          return false;
        }
        if (value == "1") o.headless = true;
        continue;
      }
    }
    // Without an inline value, the next argv entry is consumed whatever it looks like, and `i`
    // moves past it. Reaching the end of argv gives "needs a value".
    auto needValue = [&]() -> bool {
      if (hasInline) return true;
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      value = argv[++i];
      return true;
    };
    // Flags refuse an inline value, so "--trace=1" is an error rather than a silent true.
    auto noValue = [&]() -> bool {
      if (hasInline) {
        error = arg + " takes no value";
        return false;
      }
      return true;
    };
    // "-h" is the only short form. It is never split at '=' because it lacks the "--" prefix.
    if (arg == "--help" || arg == "-h") {
      if (!noValue()) return false;
      o.help = true;
    } else if (arg == "--version") {
      if (!noValue()) return false;
      o.version = true;
    } else if (arg == "--headless") {
      if (!noValue()) return false;
      o.headless = true;
    } else if (arg == "--terminal") {
      if (!noValue()) return false;
      o.terminal = true;
    } else if (arg == "--colors") {
      if (!needValue()) return false;
      if (value != "truecolor" && value != "256" && value != "16") {
        error = "--colors: expected truecolor, 256 or 16, not \"" + value + "\"";
        return false;
      }
      o.colors = value;
    } else if (arg == "--trace") {
      if (!noValue()) return false;
      o.trace = true;
    } else if (arg == "--stats") {
      if (!noValue()) return false;
      o.stats = true;
    } else if (arg == "--fullscreen") {
      if (!noValue()) return false;
      o.fullscreen = true;
    } else if (arg == "--vsync") {
      if (!noValue()) return false;
      o.vsync = true;
    } else if (arg == "--keys") {
      if (!needValue()) return false;
      std::string text;
      // "-" reads standard input to its end before parsing. The origin in messages then reads
      // "stdin" instead of the value.
      if (value == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
      } else {
        std::ifstream in(value, std::ios::binary);
        if (!in) {
          error = "--keys: cannot read \"" + value + "\"";
          return false;
        }
        text.assign(std::istreambuf_iterator<char>(in), {});
      }
      // Parsed lines go into o.script, the same list --key lines join, in the order the options
      // appear.
      if (!ParseKeyScript(text, value == "-" ? "stdin" : value, o.script, error)) return false;
    } else if (arg == "--key") {
      if (!needValue()) return false;
      // keyLine counts the --key options, so a bad third one is reported as "--key #3".
      ++keyLine;
      if (!ParseKeyScriptLine(value, "--key #" + std::to_string(keyLine), o.script, error)) return false;
    } else if (arg == "--seed") {
      if (!needValue()) return false;
      char* end = nullptr;
      const unsigned long long n = std::strtoull(value.c_str(), &end, 10);
      // strtoull accepts a leading minus and negates the result, so "-0" would read as 0. Testing
      // the first character refuses any value that starts with a sign. The upper bound keeps the
      // result within 32 bits.
      if (value.empty() || *end != '\0' || value[0] == '-' || n > 0xFFFFFFFFull) {
        error = "--seed: expected a number 0..4294967295, not \"" + value + "\"";
        return false;
      }
      o.seed = static_cast<std::uint32_t>(n);
    } else if (arg == "--speed") {
      if (!needValue() || !ParseSpeed(value, o, error)) return false;
    } else if (arg == "--snapshot") {
      if (!needValue()) return false;
      // The first ':' ends WHEN and the rest is the file, so a path may contain ':'. A leading
      // colon gives an empty WHEN, which ParseWhen refuses. A trailing colon is refused here.
      const auto colon = value.find(':');
      if (colon == std::string::npos || colon + 1 == value.size()) {
        error = "--snapshot: expected WHEN:FILE, not \"" + value + "\"";
        return false;
      }
      std::string why;
      // true lets "exit" stand as a snapshot time, as in "exit:last.png". --until and --from pass
      // false.
      auto when = ParseWhen(std::string_view(value).substr(0, colon), true, why);
      if (!when) {
        error = "--snapshot: " + why;
        return false;
      }
      std::string path = value.substr(colon + 1);
      // The suffix test is case-sensitive: "shot.PNG" is refused.
      if (!path.ends_with(".png") && !path.ends_with(".txt")) {
        error = "--snapshot: the file must end in .png or .txt, not \"" + path + "\"";
        return false;
      }
      o.snapshots.push_back(SnapshotRequest{*when, path});
    } else if (arg == "--until") {
      if (!needValue()) return false;
      std::string why;
      auto when = ParseWhen(value, false, why);
      if (!when) {
        error = "--until: " + why;
        return false;
      }
      o.until = *when;
    } else if (arg == "--record") {
      if (!needValue()) return false;
      std::string why;
      // The format is only checked here and then dropped. The checks after the loop work it out
      // again from o.record.
      if (!RecordFormatOf(value, why)) {
        error = "--record: " + why;
        return false;
      }
      o.record = value;
    } else if (arg == "--from") {
      if (!needValue()) return false;
      std::string why;
      auto when = ParseWhen(value, false, why);
      if (!when) {
        error = "--from: " + why;
        return false;
      }
      o.recordFrom = *when;
    } else if (arg == "--record-size") {
      if (!needValue() || !ParseRecordSize(value, o, error)) return false;
    } else if (arg == "--record-fps") {
      if (!needValue()) return false;
      // The rate is parsed only to check it. The text is stored, and it is empty when --record-fps
      // is not given.
      VideoRate rate;
      std::string why;
      if (!ParseVideoRate(value, rate, why)) {
        error = "--record-fps: " + why;
        return false;
      }
      o.recordFps = value;
    } else if (arg == "--record-quality") {
      if (!needValue()) return false;
      if (value != "lossless" && value != "visual") {
        error = "--record-quality: expected lossless or visual, not \"" + value + "\"";
        return false;
      }
      o.recordQuality = value;
    } else if (arg == "--save-keys") {
      if (!needValue()) return false;
      // With an inline value, "--save-keys=" gives an empty name. Refusing it keeps saveKeys empty
      // only when the option is absent.
      if (value.empty()) {
        error = "--save-keys needs a file name";
        return false;
      }
      o.saveKeys = value;
    } else if (arg == "--start-at") {
      if (!needValue()) return false;
      // Refuses any name that IsSceneName does not accept, and quotes the value in its message.
      if (!IsSceneName(value)) {
        error = "--start-at: unknown scene \"" + value +
                "\" (scenes: signature title one orbit1 three orbit2 plasma mandel intro toy credits)";
        return false;
      }
      o.startAt = value;
    } else if (arg == "--font") {
      if (!needValue()) return false;
      o.fontPath = value;
    } else if (arg == "--cache-dir") {
      if (!needValue()) return false;
      // Empty stands for the current directory in Options, so an empty value would not be told
      // apart from no option.
      if (value.empty()) {
        error = "--cache-dir: expected a folder or @user-cache, not an empty name";
        return false;
      }
      o.cacheDir = value;
    } else if (arg == "--frame-hashes") {
      if (!needValue()) return false;
      o.frameHashes = value;
    } else if (arg == "--scale") {
      if (!needValue()) return false;
      char* end = nullptr;
      const long n = std::strtol(value.c_str(), &end, 10);
      // strtol must consume the whole value. A number outside 1..16 or text such as "2x" is
      // refused.
      if (value.empty() || *end != '\0' || n < 1 || n > 16) {
        error = "--scale: expected 1..16, not \"" + value + "\"";
        return false;
      }
      o.scale = static_cast<int>(n);
    } else if (arg == "--filter") {
      if (!needValue()) return false;
      if (value != "nearest" && value != "sharp" && value != "linear") {
        error = "--filter: expected nearest, sharp or linear, not \"" + value + "\"";
        return false;
      }
      o.filter = value;
    } else if (arg == "--look") {
      if (!needValue()) return false;
      if (value != "sharp" && value != "crt" && value != "crt-mask") {
        error = "--look: expected sharp, crt or crt-mask, not \"" + value + "\"";
        return false;
      }
      o.look = value;
    } else if (arg == "--aspect") {
      if (!needValue()) return false;
      if (value != "4:3" && value != "square") {
        error = "--aspect: expected 4:3 or square, not \"" + value + "\"";
        return false;
      }
      o.aspect = value;
    } else if (arg == "--renderer") {
      if (!needValue()) return false;
      if (value != "auto" && value != "gpu" && value != "surface") {
        error = "--renderer: expected auto, gpu or surface, not \"" + value + "\"";
        return false;
      }
      o.renderer = value;
    } else {
      error = "unknown option \"" + arg + "\"";
      return false;
    }
  }
  // The checks on combinations run after the loop, so options may come in any order: "--from 10s
  // --record out.gif" is valid.
  if (o.recordFrom && o.record.empty()) {
    error = "--from needs --record";
    return false;
  }
  // colors is empty only when --colors is absent, because the loop accepts just three non-empty
  // values.
  if (!o.colors.empty() && !o.terminal) {
    error = "--colors needs --terminal";
    return false;
  }
  if (o.terminal && o.headless) {
    error = "--terminal and --headless do not go together: a terminal shows the run, headless shows none";
    return false;
  }
  // recordWidth stays 0 unless ParseRecordSize succeeded, and it never sets a width below 320.
  if (o.recordWidth != 0 && o.record.empty()) {
    error = "--record-size needs --record";
    return false;
  }
  // Both video-only options are checked the same way. With no --record, RecordFormatOf of the
  // empty string fails, and the message asks for a video recording.
  for (const auto& [option, given] :
       {std::pair{"--record-fps", !o.recordFps.empty()}, std::pair{"--record-quality", !o.recordQuality.empty()}}) {
    if (!given) continue;
    std::string why;
    const auto format = RecordFormatOf(o.record, why);
    if (!format || !IsVideo(*format)) {
      error = std::string(option) + " needs --record with a video (.mp4, .mkv or .webm)";
      return false;
    }
  }
  // This runs only after the loop above has passed, so the recording is already a video. Only .mp4
  // is allowed to take a quality.
  if (!o.recordQuality.empty() && !o.record.empty()) {
    std::string why;
    if (RecordFormatOf(o.record, why) != RecordFormat::kMp4) {
      error = "--record-quality applies to .mp4 (.mkv and .webm are always lossless)";
      return false;
    }
  }
  return true;
}

}  // namespace

// o.page is set before parsing, so it is recorded even when parsing fails.
bool ParseCommandLine(int argc, char** argv, Options& o, std::string& error, CommandLine kind) {
  o.page = kind == CommandLine::kPage;
  if (Parse(argc, argv, o, error, kind)) return true;
  // InPageWords must see the message before Visible runs, because it matches the "--option"
  // prefix. Visible then escapes the whole message, since argv text such as an unknown option name
  // is quoted in it.
  if (o.page) error = InPageWords(error);
  error = Visible(error);
  return false;
}

}  // namespace spindrel::app
