// The window service: the display modes the game's list of window sizes is
// built from, and what the game window tells the program: its events, the
// cursor's place in it and the size of its client area.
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

// An event of the game window, for the frame's message pump.
struct Event {
  enum class Kind { kActivate, kMouseMove };
  Kind kind;
  bool active;  // kActivate: the program became the active one (true) or stopped being it
  int x, y;     // kMouseMove: the cursor, in client pixels
};

// Takes the oldest waiting event; false when none waits.
bool PollEvent(Event* event);
// The cursor relative to the client area's top-left corner; outside the
// client area it lies below 0 or beyond the client size.
void GetCursorPos(int* x, int* y);
void GetClientSize(int* width, int* height);

// The headless window: it starts with the focus (one activation event
// waiting, as a window gets when it is first shown), the cursor at (0, 0) and
// a client area of 1600 x 900. Changing the focus or moving the cursor posts
// the event the system would.
void SetHeadlessFocus(bool active);
void SetHeadlessCursorPos(int x, int y);
void SetHeadlessClientSize(int width, int height);
// Back to the start state above; the display modes stay.
void ResetHeadless();

}  // namespace platform::window
