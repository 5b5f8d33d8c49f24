// The window service. So far only the display-mode query that the game's
// list of window sizes is built from.
#pragma once

#include <utility>
#include <vector>

namespace platform::window {

// Display mode number index of the primary display as (width, height),
// counting from 0. False past the last mode; nothing is written then.
bool GetDisplayMode(int index, int* width, int* height);

// The headless backend's display modes, in order (one 1920 x 1080 mode until
// set). Tests give the list the display would report.
void SetHeadlessDisplayModes(const std::vector<std::pair<int, int>>& modes);

}  // namespace platform::window
