/*
 * Checks whether OpenGL drawing is worth it: a scan for a render node this process may open, and a
 * substring match on a renderer name.
 */
#include "host/sdl/gpu_probe.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>

namespace spindrel::sdl {

bool HasRenderNode(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    // Any entry whose name begins with renderD is tried; others are skipped.
    if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
    const std::string path = folder + "/" + entry->d_name;
    if (access(path.c_str(), R_OK | W_OK) == 0) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

bool IsSoftwareRasteriser(std::string_view glRenderer) {
  for (const std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (glRenderer.find(soft) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace spindrel::sdl
