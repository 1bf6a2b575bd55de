// The signature lettered on a brick wall, then palette cycling until a key.
#pragma once

#include <cstdint>

namespace spindrel {

void SignatureScene();

// The brick wall in colours 0..3, drawn with DrawLine through PlotProc.
void DrawBackdrop();
void HorizontalBand(std::int16_t x1, std::int16_t x2, std::int16_t y);
void VerticalBand(std::int16_t x, std::int16_t y1, std::int16_t y2);

}  // namespace spindrel
