// Telling a graphics card from OpenGL on the processor, without loading
// OpenGL.
#include <gtest/gtest.h>

#include <fstream>

#include "host/sdl/gpu_probe.h"
#include "tests/support/run_program.h"

namespace spindrel::sdl {
namespace {

using spindrel::testing::TempDir;

// HasRenderNode is pointed at a temporary folder instead of the device folder, which is built up
// step by step. Each expectation depends on the files made before it: a display node named card0
// alone still gives false, and only adding renderD128 makes it true.
TEST(WindowGpuProbe, ARenderNodeMeansAGraphicsCard) {
  TempDir dir;
  const std::string folder = dir.path().string();
  EXPECT_FALSE(HasRenderNode(folder + "/missing")) << "no /dev/dri at all";
  EXPECT_FALSE(HasRenderNode(folder)) << "empty";
  std::ofstream(dir.path() / "card0") << "";
  EXPECT_FALSE(HasRenderNode(folder)) << "a display node only";
  std::ofstream(dir.path() / "renderD128") << "";
  EXPECT_TRUE(HasRenderNode(folder));
}

TEST(WindowGpuProbe, SoftwareRasterisersAreKnownByName) {
  struct Case {
    const char* renderer;
    bool software;
  };
  // Software rasterisers are told apart by name. Hardware strings that also mention LLVM, such as
  // the Radeon one, must not count as software.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa swrast", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSoftwareRasteriser(c.renderer), c.software) << c.renderer;
}

}  // namespace
}  // namespace spindrel::sdl
