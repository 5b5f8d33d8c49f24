// The game's test programs and fuzz harnesses run with the program's input
// and sound hosts installed, as the program's entry installs them before
// anything else: the game's code under test reads the settings, the display
// and the frame step through them. A test that wants other answers
// installs its own host and gives the previous one back when it ends.
#include "input/input_host.h"
#include "shell/shell_host.h"
#include "sound/sound_host.h"

namespace {

// Both hosts answer without a global object, so they can be installed
// before any test or input runs.
const bool g_installed = [] {
  SetInputHost(&ShellInputHost());
  SetSoundHost(&ShellSoundHost());
  return true;
}();

}  // namespace
