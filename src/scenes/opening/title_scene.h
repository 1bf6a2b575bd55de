// The title lettered with the glow brush over hidden colour fields, and the
// number cards ONE and THREE.
#pragma once

namespace spindrel {

void TitleScene();
void StrokeWordOne();
void StrokeWordThree();

}  // namespace spindrel
