// A test card for the real-window test: the program's own entry and window
// with a known picture instead of the demo. It shows four coloured quadrants
// framed in white in mode 13h until a key comes, then a white-on-blue text
// page listing the codes of every key read, until Esc ends it with exit
// code 0. Files named "card" and "text" tell that each picture was shown; at
// the end "pictures" tells how many the window presented, how many of them
// late and how many refreshes it dropped (for the latency benchmark).
#include <fstream>
#include <string>

#include "app/run.h"
#include "core/machine.h"
#include "core/platform.h"
#include "host/sdl/sdl_host.h"

namespace {

using spindrel::Pc;

void Mark(const char* name) { std::ofstream(name) << "shown\n"; }

void Card() {
  spindrel::Machine& pc = Pc();
  pc.SetMode13h();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool frame = x == 0 || x == 319 || y == 0 || y == 199;
      pc.vram[x + 320 * y] = frame ? 15 : y < 100 ? (x < 160 ? 1 : 4) : (x < 160 ? 2 : 14);
    }
  }
  spindrel::Delay(100);  // a few refreshes, so the card is on screen
  Mark("card");
  bool text = false;
  for (;;) {
    const std::uint8_t c = spindrel::ReadKey();
    std::string line = std::to_string(c);
    if (c == 0) line += " " + std::to_string(spindrel::ReadKey());
    if (!text) {
      pc.SetTextMode();
      pc.text().Clear(0x1F);
      pc.text().SetAttr(0x1F);
      spindrel::WriteLine("keys:");
      text = true;
      spindrel::WriteLine(line);
      spindrel::Delay(100);
      Mark("text");
    } else {
      spindrel::WriteLine(line);
    }
    if (c == 27) spindrel::EndProgram(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int code = spindrel::app::RunProgram(argc, argv, &Card);
  const spindrel::sdl::PresentCounts counts = spindrel::sdl::SdlHost::ClosedWindowCounts();
  std::ofstream("pictures") << counts.presented << " presented, " << counts.late << " late, " << counts.dropped
                            << " dropped\n";
  return code;
}
