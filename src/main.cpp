// The demo sequencer: every scene once, in order, with the cross-scene
// settings between them.
#include "app/run.h"
#include "core/lines.h"
#include "core/platform.h"
#include "core/quit.h"
#include "core/vga.h"
#include "scenes/credits/credits_scene.h"
#include "scenes/linetoy/line_toy.h"
#include "scenes/mandel/mandel_scene.h"
#include "scenes/opening/signature_scene.h"
#include "scenes/opening/title_scene.h"
#include "scenes/orbit/balls.h"
#include "scenes/orbit/orbit_scene.h"
#include "scenes/plasma/plasma_scene.h"
#include "scenes/program_globals.h"
#include "scenes/shared/glow_brush.h"

namespace spindrel {
namespace {

// Sets every visible point to colour c.
void FillScreen(std::uint8_t c) {
  Machine& pc = Pc();
  // Mode 13h's 320 x 200 points are the first 64000 bytes of vram, one palette index each.
  std::fill_n(pc.vram.begin(), 64000, c);
  // Counted as 16000, a quarter of the bytes written.
  pc.Count(64000 / 4);
}

// The palette is uploaded before the fill, so index 8 already shows its new colour when every
// point takes it; balls is 1 before the first orbit and 3 before the second.
void BlackenEntry8AndFill(std::int16_t balls) {
  GlowFloorOn = 1;
  BallCount = balls;
  MasterPalette[8 * 3 + 1] = 0;  // entry 8 turns black
  UploadPalette();
  FillScreen(8);
}

// clang-format off
void DemoSequence() {
  InitConsole();                 // 1
  SetMode13h();                  // 2
  InitGlowPaletteAndBalls();     // 3
  PlotProc = PlotSolid;          // 4
  Randomize();                   // 5
  GlowFloorOn = 0;               // 6
  GlowMode = 1;
  // Each scene's name goes to SceneStart just before the scene runs.
  SceneStart("signature");       // 7
  SignatureScene();
  UploadPalette();               // 8
  ClearScreen();                 // 9
  SceneStart("title");           // 10
  TitleScene();
  BrushRadius = 8;               // 11
  ColorFloor = 8;
  SceneStart("one");             // 12
  StrokeWordOne();
  // Each word is stroked twice: first with GlowMode 1, then, after a pause, again with GlowMode 0.
  Delay(1000);                   // 13
  GlowMode = 0;                  // 14
  StrokeWordOne();               // 15
  Delay(500);                    // 16
  BlackenEntry8AndFill(1);       // 17, 18
  SceneStart("orbit1");          // 19
  OrbitScene();
  // CheckQuit runs after each orbit scene and after the plasma scene.
  CheckQuit();                   // 20
  ClearScreen();                 // 21
  GlowFloorOn = 0;               // 22
  GlowMode = 1;
  SceneStart("three");           // 23
  StrokeWordThree();
  Delay(1000);                   // 24
  GlowMode = 0;                  // 25
  StrokeWordThree();             // 26
  Delay(500);                    // 27
  BlackenEntry8AndFill(3);       // 28, 29
  SceneStart("orbit2");          // 30
  OrbitScene();
  CheckQuit();                   // 31
  ClearScreen();                 // 32
  SceneStart("plasma");          // 33
  PlasmaScene();
  CheckQuit();                   // 34
  ClearScreen();                 // 35
  SceneStart("mandel");          // 36
  MandelScene();
  LineToy();                     // 37 (announces "intro" and "toy")
  SceneStart("credits");         // 38
  CreditsScene();
  // Text mode comes back before EndProgram, the last step.
  RestoreTextMode();             // 39
  EndProgram(0);                 // 40
}
// clang-format on

}  // namespace
}  // namespace spindrel

int main(int argc, char** argv) {
  // RunProgram gets the command line with the sequence and ResetProgramGlobals as function
  // pointers.
  return spindrel::app::RunProgram(argc, argv, &spindrel::DemoSequence, &spindrel::ResetProgramGlobals);
}
