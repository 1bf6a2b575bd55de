#include "scenes/linetoy/intro_page.h"

#include "core/platform.h"

namespace spindrel {

void LineToyIntro() {
  RestoreTextMode();
  ClearTextScreen();
  for (std::string_view line : kIntroPage) WriteLine(line);
  ReadLine();  // what was typed does not matter, only the Enter that ends it
}

}  // namespace spindrel
