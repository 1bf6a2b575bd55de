// The text page that introduces the line toy, then the toy itself.
#pragma once

namespace spindrel {

void LineToy();

}  // namespace spindrel
