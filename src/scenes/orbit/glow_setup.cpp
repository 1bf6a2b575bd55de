// The start-up set-up: the ball table, the glow ramps and the empty trail.
#include <array>
#include <cstdint>

#include "core/vga.h"
#include "scenes/orbit/balls.h"
#include "scenes/orbit/orbit_scene.h"

namespace spindrel {

namespace {

enum class Ramp : std::uint8_t { kOff, kRising, kFalling };

struct GlowRamp {
  Ramp red, green, blue;
};

constexpr Ramp O = Ramp::kOff;
constexpr Ramp U = Ramp::kRising;
constexpr Ramp D = Ramp::kFalling;

// Fourteen ramps of ten entries, MasterPalette 1..140, in this order.
constexpr std::array<GlowRamp, 14> kGlowRamps = {{
    {O, U, O},  // green rising
    {O, D, O},  // green falling
    {U, O, O},  // red rising
    {D, O, O},  // red falling
    {O, O, U},  // blue rising
    {O, O, D},  // blue falling
    {U, O, U},  // magenta rising
    {D, O, D},  // magenta falling
    {U, U, O},  // yellow rising
    {D, D, O},  // yellow falling
    {O, U, U},  // cyan rising
    {O, D, D},  // cyan falling
    {U, U, U},  // grey rising
    {D, D, D},  // grey falling
}};

// Channel value at place k (1..10) of a ramp.
constexpr std::uint8_t RampValue(Ramp ramp, int k) {
  switch (ramp) {
    case Ramp::kRising: return static_cast<std::uint8_t>(6 * k);
    case Ramp::kFalling: return static_cast<std::uint8_t>(63 - 6 * k);
    case Ramp::kOff: break;
  }
  return 0;
}

}  // namespace

void InitGlowPaletteAndBalls() {
  BallTable = kBallModel;

  for (int m = 0; m < static_cast<int>(kGlowRamps.size()); ++m) {
    for (int k = 1; k <= 10; ++k) {
      const int entry = 1 + 10 * m + (k - 1);
      MasterPalette[3 * entry + 0] = RampValue(kGlowRamps[m].red, k);
      MasterPalette[3 * entry + 1] = RampValue(kGlowRamps[m].green, k);
      MasterPalette[3 * entry + 2] = RampValue(kGlowRamps[m].blue, k);
    }
  }
  UploadPalette();

  for (TrailFrame& frame : Trail) frame.fill(ScreenPoint{0, 0});
}

}  // namespace spindrel
