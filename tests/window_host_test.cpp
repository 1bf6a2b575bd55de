// The window host on SDL's off-screen video driver: what the picture looks
// like in the window (colours, 4:3 shape, letterbox, filters), when it is
// converted again, and what window events do to the machine.
#include <gtest/gtest.h>

#include <vector>

#include "host/sdl/gpu_probe.h"
#include "host/sdl/sdl_host.h"
#include "tests/support/test_pc.h"

namespace spindrel::sdl {
namespace {

using picture::Aspect;
using picture::Filter;
using picture::FrameConverter;

using spindrel::testing::ExitCodeOf;
using spindrel::testing::TestPc;

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kBlue = 0xFF0000AA;    // entry 1: (0, 0, 42)
constexpr std::uint32_t kRed = 0xFFAA0000;     // entry 4: (42, 0, 0)
constexpr std::uint32_t kGreen = 0xFF00AA00;   // entry 2: (0, 42, 0)
constexpr std::uint32_t kYellow = 0xFFFFFF55;  // entry 14: (63, 63, 21)

// Opens a 640 x 480 window on the off-screen driver, drawn on its surface or with
// SDL's software renderer, so that pictures can be read back exactly.
std::unique_ptr<SdlHost> OpenWindow(Filter filter, Aspect aspect, Renderer renderer = Renderer::kSurface,
                                    std::function<void(const Machine&)> shot = {}) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  WindowConfig config;
  config.renderer = renderer;
  config.scale = 2;
  config.filter = filter;
  config.aspect = aspect;
  config.screenshot = std::move(shot);
  std::string error;
  auto host = SdlHost::Create(config, error);
  EXPECT_TRUE(host) << error;
  return host;
}

struct Picture {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

Picture ReadBack(SdlHost& host) {
  Picture p;
  EXPECT_TRUE(host.ReadPixels(p.px, p.w, p.h)) << SDL_GetError();
  return p;
}

constexpr Renderer kRenderers[] = {Renderer::kSurface, Renderer::kGpu};
const char* NameOf(Renderer r) { return r == Renderer::kSurface ? "on the surface" : "with the renderer"; }

// Quadrants of mode 13h: blue, red above; green, yellow below.
void DrawQuadrants(Machine& pc) {
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      pc.vram[x + 320 * y] = y < 100 ? (x < 160 ? 1 : 4) : (x < 160 ? 2 : 14);
    }
  }
}

// Rows of the middle column that are not black: the picture's top and bottom.
std::pair<int, int> PictureRows(const Picture& p) {
  int top = -1, bottom = -1;
  for (int y = 0; y < p.h; ++y) {
    if (p.at(p.w / 4, y) != kBlack) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  return {top, bottom};
}

TEST(WindowHost, Mode13hFillsThe43WindowInEveryFilter) {
  struct Case {
    const char* name;
    Filter filter;
    Aspect aspect;
    int windowH;
    int top, bottom;  // rows of the picture in the 640-wide window
  };
  const Case cases[] = {
      {"nearest", Filter::kNearest, Aspect::kCrt, 480, 0, 479},
      {"sharp", Filter::kSharp, Aspect::kCrt, 480, 0, 479},
      {"linear", Filter::kLinear, Aspect::kCrt, 480, 0, 479},
      {"sharp, a taller window", Filter::kSharp, Aspect::kCrt, 600, 60, 539},
      {"square pixels", Filter::kSharp, Aspect::kSquare, 480, 40, 439},
  };
  for (const Renderer renderer : kRenderers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(NameOf(renderer));
      auto host = OpenWindow(c.filter, c.aspect, renderer);
      ASSERT_TRUE(host);
      EXPECT_EQ(host->drawsOnSurface(), renderer == Renderer::kSurface);
      SDL_SetWindowSize(host->window(), 640, c.windowH);
      Machine pc(*host);
      pc.SetMode13h();
      DrawQuadrants(pc);
      host->Draw(pc);
      const Picture p = ReadBack(*host);
      ASSERT_EQ(p.w, 640);
      ASSERT_EQ(p.h, c.windowH);
      EXPECT_EQ(PictureRows(p), std::make_pair(c.top, c.bottom));
      const int mid = (c.top + c.bottom) / 2;
      const int quarter = (c.bottom - c.top) / 4;
      EXPECT_EQ(p.at(160, mid - quarter), kBlue);
      EXPECT_EQ(p.at(480, mid - quarter), kRed);
      EXPECT_EQ(p.at(160, mid + quarter), kGreen);
      EXPECT_EQ(p.at(480, mid + quarter), kYellow);
      // The picture reaches the window's sides.
      EXPECT_EQ(p.at(0, mid - quarter), kBlue);
      EXPECT_EQ(p.at(639, mid + quarter), kYellow);
    }
  }
}

TEST(WindowHost, NearestScalingKeepsEveryPointSharp) {
  // A one-point checkerboard: in nearest scaling every point shows as a
  // block of pure colour, none lost, nothing blended.
  for (const Renderer renderer : kRenderers) {
    SCOPED_TRACE(NameOf(renderer));
    auto host = OpenWindow(Filter::kNearest, Aspect::kCrt, renderer);
    ASSERT_TRUE(host);
    Machine pc(*host);
    pc.SetMode13h();
    for (int i = 0; i < 64000; ++i) pc.vram[i] = ((i % 320) + (i / 320)) % 2 == 0 ? 15 : 0;
    host->Draw(pc);
    const Picture p = ReadBack(*host);
    auto changesAlong = [&](int x0, int y0, int dx, int dy, int n) {
      int changes = 0;
      for (int i = 1; i < n; ++i) {
        const std::uint32_t c = p.at(x0 + i * dx, y0 + i * dy);
        EXPECT_TRUE(c == kBlack || c == 0xFFFFFFFF) << std::hex << c;
        if (c != p.at(x0 + (i - 1) * dx, y0 + (i - 1) * dy)) ++changes;
      }
      return changes;
    };
    for (int y : {0, 100, 479}) EXPECT_EQ(changesAlong(0, y, 1, 0, 640), 319) << "row " << y;
    for (int x : {0, 333, 639}) EXPECT_EQ(changesAlong(x, 0, 0, 1, 480), 199) << "column " << x;
  }
}

TEST(WindowHost, FiltersBlendOnlyWhereTheyShould) {
  // The checkerboard again, counting the blended (neither black nor white)
  // pixels of the window: none in nearest scaling; in sharp scaling only
  // along the seams of the non-integer rows (2 columns per point are exact,
  // 2.4 rows per point are not); in linear scaling nearly everywhere.
  struct Case {
    const char* name;
    Filter filter;
    int minPercent, maxPercent;
  };
  const Case cases[] = {
      {"nearest", Filter::kNearest, 0, 0},
      {"sharp", Filter::kSharp, 20, 60},
      {"linear", Filter::kLinear, 80, 100},
  };
  for (const Renderer renderer : kRenderers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(NameOf(renderer));
      auto host = OpenWindow(c.filter, Aspect::kCrt, renderer);
      ASSERT_TRUE(host);
      Machine pc(*host);
      pc.SetMode13h();
      for (int i = 0; i < 64000; ++i) pc.vram[i] = ((i % 320) + (i / 320)) % 2 == 0 ? 15 : 0;
      host->Draw(pc);
      const Picture p = ReadBack(*host);
      int blended = 0;
      for (std::uint32_t c : p.px) blended += (c != kBlack && c != 0xFFFFFFFF) ? 1 : 0;
      const int percent = static_cast<int>(100LL * blended / static_cast<long long>(p.px.size()));
      EXPECT_GE(percent, c.minPercent);
      EXPECT_LE(percent, c.maxPercent);
    }
  }
}

TEST(WindowHost, TextModeFillsThe43WindowThroughTheDac) {
  for (const Renderer renderer : kRenderers) {
    SCOPED_TRACE(NameOf(renderer));
    auto host = OpenWindow(Filter::kSharp, Aspect::kCrt, renderer);
    ASSERT_TRUE(host);
    Machine pc(*host);
    pc.text().Clear(0x1F);  // white on blue
    pc.text().SetCursor(24, 79);
    host->Draw(pc);
    Picture p = ReadBack(*host);
    EXPECT_EQ(PictureRows(p), std::make_pair(0, 479));
    EXPECT_EQ(p.at(320, 240), kBlue);
    // A new colour for entry 1 shows at the next picture.
    pc.PortDacWriteIndex(1);
    pc.PortDacWriteData(63);
    pc.PortDacWriteData(0);
    pc.PortDacWriteData(0);
    host->Draw(pc);
    p = ReadBack(*host);
    EXPECT_EQ(p.at(320, 240), 0xFFFF0000);
  }
}

TEST(WindowHost, AutoTakesSdlsRendererWhenNamedAndTheSurfaceWithoutAGraphicsCard) {
  // SDL_RENDER_DRIVER named (OpenWindow names SDL's software renderer).
  auto named = OpenWindow(Filter::kSharp, Aspect::kCrt, Renderer::kAuto);
  ASSERT_TRUE(named);
  EXPECT_FALSE(named->drawsOnSurface());
  named.reset();
  if (HasRenderNode()) GTEST_SKIP() << "this machine has a graphics card";
  if (std::getenv("SDL_RENDER_DRIVER") != nullptr) GTEST_SKIP() << "SDL_RENDER_DRIVER is set";
  // SDL forgot its hints when the first window closed.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  ASSERT_EQ(SDL_GetHint(SDL_HINT_RENDER_DRIVER), nullptr);
  WindowConfig config;
  config.scale = 2;
  std::string error;
  auto host = SdlHost::Create(config, error);
  ASSERT_TRUE(host) << error;
  EXPECT_TRUE(host->drawsOnSurface());
  EXPECT_EQ(host->renderer(), nullptr);
}

TEST(WindowHost, RedrawingChangedRowsGivesTheSamePictureAsDrawingAll) {
  // Pictures drawn one after another, each redrawing only what changed, end
  // as the last picture drawn whole in a fresh window.
  for (const Filter filter : {Filter::kNearest, Filter::kSharp, Filter::kLinear}) {
    auto host = OpenWindow(filter, Aspect::kCrt);
    ASSERT_TRUE(host);
    Machine pc(*host);
    pc.SetMode13h();
    DrawQuadrants(pc);
    host->Draw(pc);
    for (int step = 0; step < 5; ++step) {
      for (int x = 0; x < 320; ++x) pc.vram[x + 320 * (17 + 41 * step)] = static_cast<std::uint8_t>(32 + step + x % 7);
      host->Draw(pc);
    }
    const Picture stepwise = ReadBack(*host);

    auto fresh = OpenWindow(filter, Aspect::kCrt);
    ASSERT_TRUE(fresh);
    Machine pc2(*fresh);
    pc2.SetMode13h();
    pc2.vram = pc.vram;
    fresh->Draw(pc2);
    const Picture whole = ReadBack(*fresh);
    EXPECT_TRUE(stepwise.px == whole.px);
  }
}

TEST(WindowHost, TheCrtLookIsTheFilterOfThePictureOnTheSurfaceWhateverTheRenderer) {
  // 1280 x 960: the picture 800 rows high, 2 rows a scan line; 640 x 480 is
  // too small for the look, and stays sharp.
  for (const Renderer renderer : kRenderers) {
    SCOPED_TRACE(NameOf(renderer));
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    WindowConfig config;
    config.renderer = renderer;
    config.scale = 4;
    config.look = picture::Look::kCrt;
    std::string error;
    auto host = SdlHost::Create(config, error);
    ASSERT_TRUE(host) << error;
    EXPECT_TRUE(host->drawsOnSurface());
    SDL_SetWindowSize(host->window(), 1280, 960);
    Machine pc(*host);
    pc.SetMode13h();
    DrawQuadrants(pc);
    for (int x = 0; x < 320; ++x) pc.vram[x + 320 * 50] = static_cast<std::uint8_t>(x);
    host->Draw(pc);
    const Picture p = ReadBack(*host);
    ASSERT_EQ(p.w, 1280);
    ASSERT_EQ(p.h, 960);

    const picture::CrtPlan plan = picture::PlanCrt(320, 200, Aspect::kCrt, 1280, 960, true);
    ASSERT_TRUE(plan.crt);
    EXPECT_EQ(plan.picture, (picture::Rect{106, 80, 1067, 800}));
    std::vector<std::uint32_t> colours(320 * 200);
    for (int i = 0; i < 320 * 200; ++i) colours[i] = FrameConverter::DacColour(pc.dac(), pc.vram[i]);
    std::vector<std::uint32_t> expected(1280 * 960, kBlack);
    picture::CrtFilter filter;
    filter.Configure(320, 200, plan);
    filter.Draw(colours.data(), 320, expected.data() + 80 * 1280 + 106, 1280);
    EXPECT_TRUE(p.px == expected);

    SDL_SetWindowSize(host->window(), 640, 480);
    host->Draw(pc);
    const Picture small = ReadBack(*host);
    EXPECT_EQ(small.at(160, 100), kBlue) << "sharp in a window too small for the look";
  }
}

TEST(WindowHost, KeysGoToTheKeyboardAndWindowKeysStayInTheWindow) {
  int shots = 0;
  auto host = OpenWindow(Filter::kSharp, Aspect::kCrt, Renderer::kSurface, [&](const Machine&) { ++shots; });
  ASSERT_TRUE(host);
  Machine pc(*host);
  auto press = [&](SDL_Scancode key, Uint16 mod, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    host->HandleEvent(pc, e);
  };
  press(SDL_SCANCODE_ESCAPE, KMOD_NONE);
  press(SDL_SCANCODE_F1, KMOD_NONE);
  press(SDL_SCANCODE_F1, KMOD_NONE, true);  // held: repeats
  press(SDL_SCANCODE_F12, KMOD_NONE);
  press(SDL_SCANCODE_F12, KMOD_NONE, true);  // held: one screenshot only
  EXPECT_EQ(shots, 0) << "saved once the picture is shown, not while it waits";
  host->RunWindowActions(pc);
  EXPECT_EQ(shots, 1);
  host->RunWindowActions(pc);
  EXPECT_EQ(shots, 1);
  EXPECT_EQ(pc.keyboard().size(), 3);
  EXPECT_EQ(pc.keyboard().Read(), 27);
  EXPECT_EQ(pc.keyboard().Read(), 0);
  EXPECT_EQ(pc.keyboard().Read(), 59);

  // Pause holds; a modifier alone does not go on; the key that goes on is
  // used up by the pause.
  press(SDL_SCANCODE_PAUSE, KMOD_NONE);
  EXPECT_TRUE(host->paused());
  press(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
  EXPECT_TRUE(host->paused());
  press(SDL_SCANCODE_A, KMOD_NONE);
  EXPECT_FALSE(host->paused());
  EXPECT_EQ(pc.keyboard().size(), 1);  // only the repeated F1

  press(SDL_SCANCODE_PAUSE, KMOD_LCTRL);
  EXPECT_TRUE(pc.keyboard().breakPending());
}

TEST(WindowHost, ClosingTheWindowEndsTheProgramWithZero) {
  auto host = OpenWindow(Filter::kSharp, Aspect::kCrt);
  ASSERT_TRUE(host);
  Machine pc(*host);
  SDL_Event e{};
  e.type = SDL_QUIT;
  host->HandleEvent(pc, e);
  EXPECT_EQ(ExitCodeOf([&] { pc.Sync(); }), 0);
}

TEST(WindowConverter, ConvertsOnlyWhatChanged) {
  TestPc t;
  FrameConverter conv;
  std::vector<std::uint32_t> px(720 * 400);
  EXPECT_TRUE(conv.Changed(t.pc, true));  // nothing converted yet
  conv.Convert(t.pc, true, px.data(), 720);
  EXPECT_FALSE(conv.Changed(t.pc, true));
  EXPECT_TRUE(conv.Changed(t.pc, false));  // the cursor blinked
  t.pc.text().Put('x');
  EXPECT_TRUE(conv.Changed(t.pc, true));

  t.pc.SetMode13h();
  EXPECT_TRUE(conv.Changed(t.pc, true));  // another mode
  conv.Convert(t.pc, true, px.data(), 320);
  EXPECT_FALSE(conv.Changed(t.pc, false));  // no cursor in mode 13h
  t.pc.vram[63999] = 5;
  EXPECT_TRUE(conv.Changed(t.pc, true));
  conv.Convert(t.pc, true, px.data(), 320);
  EXPECT_EQ(px[63999], FrameConverter::DacColour(t.pc.dac(), 5));
  t.pc.vram[64000] = 5;  // off the visible picture
  EXPECT_FALSE(conv.Changed(t.pc, true));

  // The same colours sent again change nothing; a new colour does.
  t.pc.PortDacWriteIndex(5);
  for (int i = 0; i < 3; ++i) t.pc.PortDacWriteData(t.pc.dac()[15 + i]);
  EXPECT_FALSE(conv.Changed(t.pc, true));
  t.pc.PortDacWriteIndex(5);
  t.pc.PortDacWriteData(1);
  EXPECT_TRUE(conv.Changed(t.pc, true));
}

TEST(WindowConverter, ReportsTheRowsThatChanged) {
  TestPc t;
  t.pc.SetMode13h();
  FrameConverter conv;
  std::vector<std::uint32_t> px(720 * 400);
  auto dirtyCount = [&] {
    int n = 0;
    for (int y = 0; y < 200; ++y) n += conv.dirtyRows()[y];
    return n;
  };
  conv.Convert(t.pc, true, px.data(), 320);
  EXPECT_EQ(dirtyCount(), 200);  // the first picture
  t.pc.vram[57 * 320 + 3] = 9;
  t.pc.vram[58 * 320 + 319] = 9;
  conv.Convert(t.pc, true, px.data(), 320);
  EXPECT_EQ(dirtyCount(), 2);
  EXPECT_EQ(conv.dirtyRows()[57], 1);
  EXPECT_EQ(conv.dirtyRows()[58], 1);
  conv.Convert(t.pc, true, px.data(), 320);
  EXPECT_EQ(dirtyCount(), 0);
  t.pc.PortDacWriteIndex(200);
  t.pc.PortDacWriteData(7);  // a new colour: every row may show it
  conv.Convert(t.pc, true, px.data(), 320);
  EXPECT_EQ(dirtyCount(), 200);

  // Text mode: the first picture is new; then a blink of the cursor changes
  // the rows of its cell only, and a character the rows of its line.
  t.pc.SetTextMode();
  t.pc.text().SetCursor(3, 0);
  t.pc.romFont.fill(0xFF);  // every character a block, but the blank
  std::fill_n(t.pc.romFont.begin() + 32 * 16, 16, 0);
  conv.Convert(t.pc, true, px.data(), 720);
  auto textDirty = [&] {
    std::vector<int> rows;
    for (int y = 0; y < 400; ++y) {
      if (conv.dirtyRows()[y]) rows.push_back(y);
    }
    return rows;
  };
  EXPECT_EQ(textDirty().size(), 400u);
  conv.Convert(t.pc, false, px.data(), 720);
  EXPECT_EQ(textDirty(), (std::vector<int>{3 * 16 + 14, 3 * 16 + 15}));
  t.pc.text().SetCursor(10, 5);
  t.pc.text().Put('x');
  conv.Convert(t.pc, false, px.data(), 720);
  EXPECT_EQ(textDirty().size(), 16u);
  EXPECT_EQ(textDirty().front(), 10 * 16);
}

TEST(WindowConverter, DacColoursUseAllEightBits) {
  DacTable dac{};
  dac[3] = 63;
  dac[4] = 32;
  dac[5] = 1;
  EXPECT_EQ(FrameConverter::DacColour(dac, 0), 0xFF000000u);
  EXPECT_EQ(FrameConverter::DacColour(dac, 1), 0xFFFF8204u);
}

}  // namespace
}  // namespace spindrel::sdl
