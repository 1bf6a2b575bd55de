// Whether the window has a graphics card to draw with, found out without
// loading OpenGL: a program that only scales a 320 x 200 picture is better off
// drawing in memory than through OpenGL rasterised by the processor.
#pragma once

#include <string>
#include <string_view>

namespace spindrel::sdl {

// True when `folder` (normally /dev/dri) holds a DRI render node
// (renderD128...) this process may open for reading and writing: the sign of
// a graphics card whose driver OpenGL would use.
bool HasRenderNode(const std::string& folder = "/dev/dri");

// True when an OpenGL renderer string (glGetString(GL_RENDERER)) names an
// implementation that rasterises on the processor (Mesa's llvmpipe, softpipe,
// swrast).
bool IsSoftwareRasteriser(std::string_view glRenderer);

}  // namespace spindrel::sdl
