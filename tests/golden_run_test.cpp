// The golden whole runs: two seeded, scripted runs of the whole demo whose
// every display refresh (a hash of the picture and one of the DAC, with the
// scene starts) must equal the stored reference in tests/data/golden/. Any
// change to a pixel or a colour anywhere in the demo shows up here, named by
// its refresh, virtual time and scene, with the pictures written out for
// inspection.
//
// After a deliberate change to what the demo shows, regenerate the references
// with scripts/golden-update (it runs this test with SPINDREL_GOLDEN_UPDATE=1).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/director.h"
#include "core/machine.h"
#include "tests/support/record_helpers.h"
#include "tests/support/run_program.h"

namespace spindrel::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(SPINDREL_SOURCE_DIR) / "tests/data/golden";

// The runs, in order, in one folder: the first computes the cache files, the
// second reads them.
struct GoldenRun {
  const char* name;
  std::string keys;
};
const GoldenRun kRuns[] = {
    {"answer_all", std::string(SPINDREL_SOURCE_DIR) + "/tests/data/answer_all.keys"},
    {"toy", (kGoldenDir / "toy.keys").string()},
};

std::string RunArgs(const GoldenRun& run) { return "--headless --seed 1 --speed 486 --keys '" + run.keys + "'"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A refresh line: "INDEX PICTURE DAC".
struct RefreshLine {
  std::uint64_t index = 0;
  std::string picture, dac;
};
std::optional<RefreshLine> AsRefresh(const std::string& line) {
  RefreshLine r;
  std::istringstream in(line);
  if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])) || !(in >> r.index >> r.picture >> r.dac)) {
    return std::nullopt;
  }
  return r;
}

// Where two frame-hash files first part: the refresh (the first one shown
// differently), the scene it belongs to and what differs.
struct Divergence {
  std::uint64_t refresh = 0;
  std::string scene = "(before the first scene)";
  std::string what;
};

std::optional<Divergence> FirstDifference(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  Divergence d;
  std::string lastPicture[2], lastDac[2];
  for (std::size_t i = 0;; ++i) {
    const bool haveWant = i < want.size(), haveGot = i < got.size();
    if (!haveWant && !haveGot) return std::nullopt;
    const std::string w = haveWant ? want[i] : "(the end of the reference)";
    const std::string g = haveGot ? got[i] : "(the end of the run)";
    if (w == g) {
      if (w.starts_with("scene ")) d.scene = w.substr(w.find(' ', 6) + 1);
      if (const auto r = AsRefresh(w)) {
        d.refresh = r->index + 1;
        lastPicture[0] = lastPicture[1] = r->picture;
        lastDac[0] = lastDac[1] = r->dac;
      }
      continue;
    }
    const auto rw = AsRefresh(w), rg = AsRefresh(g);
    if (rw && rg) {
      // A refresh left out of one file showed what the one before it did.
      d.refresh = std::min(rw->index, rg->index);
      const RefreshLine a = rw->index == d.refresh ? *rw : RefreshLine{d.refresh, lastPicture[0], lastDac[0]};
      const RefreshLine b = rg->index == d.refresh ? *rg : RefreshLine{d.refresh, lastPicture[1], lastDac[1]};
      if (a.picture != b.picture) d.what = "the picture differs";
      if (a.dac != b.dac) d.what += std::string(d.what.empty() ? "" : " and ") + "the palette (DAC) differs";
      if (d.what.empty()) d.what = "the same picture and palette, logged differently";
    } else {
      d.what = "the reference has \"" + w + "\", the run \"" + g + "\"";
    }
    return d;
  }
}

std::string SnapshotTime(Nanos t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%lld.%09llds", static_cast<long long>(t / kNanosPerSecond),
                static_cast<long long>(t % kNanosPerSecond));
  return buf;
}

// The picture as RGB at 720 x 400 (mode 13h doubled and centred).
std::vector<std::uint8_t> AsRgbPanel(const picture::IndexedImage& img) {
  constexpr int kW = 720, kH = 400;
  std::vector<std::uint8_t> rgb(kW * kH * 3, 0);
  const int scale = img.width == 320 ? 2 : 1;
  const int left = (kW - img.width * scale) / 2;
  for (int y = 0; y < kH && y / scale < img.height; ++y) {
    for (int x = 0; x < img.width * scale; ++x) {
      const std::uint8_t c = img.pixels[static_cast<std::size_t>(y / scale) * img.width + x / scale];
      for (int k = 0; k < 3; ++k) {
        const std::size_t p = 3u * c + k;
        rgb[(static_cast<std::size_t>(y) * kW + left + x) * 3 + k] = p < img.palette.size() ? img.palette[p] : 0;
      }
    }
  }
  return rgb;
}

void Put32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  Put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// Two 720 x 400 panels side by side, 16 dots apart, as an RGB PNG.
bool WriteSideBySide(const fs::path& path, const std::vector<std::uint8_t>& left,
                     const std::vector<std::uint8_t>& right) {
  constexpr int kW = 720 * 2 + 16, kH = 400;
  std::string raw;
  for (int y = 0; y < kH; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(&left[y * 720 * 3]), 720 * 3);
    raw.append(16 * 3, '\x40');
    raw.append(reinterpret_cast<const char*>(&right[y * 720 * 3]), 720 * 3);
  }
  std::string packed(compressBound(raw.size()), '\0');
  uLongf size = packed.size();
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
               raw.size()) != Z_OK) {
    return false;
  }
  packed.resize(size);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  Put32(header, kW);
  Put32(header, kH);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  std::ofstream(path, std::ios::binary) << png;
  return fs::file_size(path) == png.size();
}

// Runs the golden runs up to `upTo` again in a fresh folder, taking snapshots
// of refreshes `refresh - 1` (the last one shown as in the reference) and
// `refresh` in the last, and writes them side by side. Returns the file.
std::string WritePictures(std::size_t upTo, std::uint64_t refresh) {
  const fs::path out = fs::absolute(fs::path("golden-failures"));
  fs::create_directories(out);
  TempDir dir;
  for (std::size_t i = 0; i < upTo; ++i) RunSpindrel(RunArgs(kRuns[i]), dir.path());
  const Nanos before = Machine::RefreshTime(refresh == 0 ? 0 : refresh - 1);
  const Nanos at = Machine::RefreshTime(refresh);
  RunSpindrel(RunArgs(kRuns[upTo]) + " --snapshot " + SnapshotTime(before) + ":before.png --snapshot " +
                  SnapshotTime(at) + ":now.png",
              dir.path());
  picture::IndexedImage a, b;
  if (!ReadIndexedPng((dir.path() / "before.png").string(), a) ||
      !ReadIndexedPng((dir.path() / "now.png").string(), b)) {
    return "(the pictures could not be taken)";
  }
  const fs::path file = out / (std::string(kRuns[upTo].name) + "-refresh-" + std::to_string(refresh) + ".png");
  return WriteSideBySide(file, AsRgbPanel(a), AsRgbPanel(b)) ? file.string() : "(the pictures could not be written)";
}

TEST(GoldenRun, EveryRefreshOfBothRunsShowsWhatTheReferenceShows) {
  const bool update = std::getenv("SPINDREL_GOLDEN_UPDATE") != nullptr;
  TempDir dir;
  for (std::size_t i = 0; i < std::size(kRuns); ++i) {
    const GoldenRun& run = kRuns[i];
    const ProgramResult r = RunSpindrel(RunArgs(run) + " --frame-hashes run.hashes", dir.path());
    ASSERT_EQ(r.exitCode, 0) << run.name << ": " << r.err;
    const std::string got = ReadFileText(dir.path() / "run.hashes");
    ASSERT_FALSE(got.empty()) << run.name;
    const fs::path reference = kGoldenDir / (std::string(run.name) + ".hashes");
    if (update) {
      std::ofstream(reference, std::ios::binary) << got;
      std::printf("golden run %s: wrote %s\n", run.name, reference.c_str());
      continue;
    }
    ASSERT_TRUE(fs::exists(reference)) << reference << " is missing: make it with scripts/golden-update";
    const auto d = FirstDifference(Lines(ReadFileText(reference)), Lines(got));
    if (!d) continue;
    const Nanos t = Machine::RefreshTime(d->refresh);
    ADD_FAILURE() << "golden run " << run.name << ": refresh " << d->refresh << " at " << app::FormatSeconds(t)
                  << " s (scene " << d->scene << "): " << d->what << ".\n"
                  << (d->refresh == 0 ? std::string("The first refresh as this build shows it")
                                      : "Side by side, refresh " + std::to_string(d->refresh - 1) +
                                            " (the last shown as in the reference) and refresh " +
                                            std::to_string(d->refresh) + " as this build shows it")
                  << ": " << WritePictures(i, d->refresh) << "\n"
                  << "If the change is meant, regenerate the references with scripts/golden-update.";
    return;
  }
  if (update) GTEST_SKIP() << "references written";
}

// The comparison itself, on small made-up files.
TEST(GoldenRun, TheFirstDifferenceIsNamedByItsRefreshAndScene) {
  const std::vector<std::string> ref = {"0 aaaaaaaa 11111111", "scene 0.000769 signature", "1 bbbbbbbb 11111111",
                                        "5 cccccccc 22222222", "exit 9 0"};
  struct Case {
    std::vector<std::string> got;
    std::optional<std::uint64_t> refresh;
    std::string what;
  };
  const Case cases[] = {
      {ref, std::nullopt, ""},
      {{"0 aaaaaaaa 11111111", "scene 0.000769 signature", "1 bbbbbbbx 11111111", "5 cccccccc 22222222", "exit 9 0"},
       1,
       "the picture differs"},
      {{"0 aaaaaaaa 11111111", "scene 0.000769 signature", "1 bbbbbbbb 11111111", "5 cccccccc 22222223", "exit 9 0"},
       5,
       "the palette (DAC) differs"},
      // Refresh 3 changed where the reference shows refresh 1's picture until 5.
      {{"0 aaaaaaaa 11111111", "scene 0.000769 signature", "1 bbbbbbbb 11111111", "3 dddddddd 11111111",
        "5 cccccccc 22222222", "exit 9 0"},
       3,
       "the picture differs"},
      {{"0 aaaaaaaa 11111111", "scene 0.000769 signature", "1 bbbbbbbb 11111111", "5 cccccccc 22222222", "exit 8 0"},
       6,
       "the reference has \"exit 9 0\", the run \"exit 8 0\""},
  };
  for (const Case& c : cases) {
    const auto d = FirstDifference(ref, c.got);
    ASSERT_EQ(d.has_value(), c.refresh.has_value());
    if (!d) continue;
    EXPECT_EQ(d->refresh, *c.refresh);
    EXPECT_EQ(d->scene, "signature");
    EXPECT_EQ(d->what, c.what);
  }
}

}  // namespace
}  // namespace spindrel::testing
