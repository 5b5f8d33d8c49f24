#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include "platform/window/window.h"

namespace platform::window {
namespace {

std::vector<std::pair<int, int>>& Modes() {
  static std::vector<std::pair<int, int>> modes{{1920, 1080}};
  return modes;
}

struct HeadlessWindow {
  HeadlessWindow() { Reset(); }

  void Reset() {
    events.clear();
    events.push_back(Event{Event::Kind::kActivate, true, 0, 0});
    active = true;
    cursor_x = cursor_y = 0;
    client_width = 1600;
    client_height = 900;
  }

  std::deque<Event> events;
  bool active;
  int cursor_x, cursor_y;
  int client_width, client_height;
};

HeadlessWindow& Window() {
  static HeadlessWindow window;
  return window;
}

}  // namespace

bool GetDisplayMode(int index, int* width, int* height) {
  const std::vector<std::pair<int, int>>& modes = Modes();
  if (index < 0 || static_cast<size_t>(index) >= modes.size()) return false;
  if (width != nullptr) *width = modes[static_cast<size_t>(index)].first;
  if (height != nullptr) *height = modes[static_cast<size_t>(index)].second;
  return true;
}

void SetHeadlessDisplayModes(const std::vector<std::pair<int, int>>& modes) { Modes() = modes; }

bool PollEvent(Event* event) {
  HeadlessWindow& w = Window();
  if (w.events.empty()) return false;
  if (event != nullptr) *event = w.events.front();
  w.events.pop_front();
  return true;
}

void GetCursorPos(int* x, int* y) {
  if (x != nullptr) *x = Window().cursor_x;
  if (y != nullptr) *y = Window().cursor_y;
}

void GetClientSize(int* width, int* height) {
  if (width != nullptr) *width = Window().client_width;
  if (height != nullptr) *height = Window().client_height;
}

// Only a change is an event: the system tells a window nothing when it keeps
// the focus it had.
void SetHeadlessFocus(bool active) {
  HeadlessWindow& w = Window();
  if (w.active == active) return;
  w.active = active;
  w.events.push_back(Event{Event::Kind::kActivate, active, 0, 0});
}

void SetHeadlessCursorPos(int x, int y) {
  HeadlessWindow& w = Window();
  w.cursor_x = x;
  w.cursor_y = y;
  w.events.push_back(Event{Event::Kind::kMouseMove, false, x, y});
}

void SetHeadlessClientSize(int width, int height) {
  Window().client_width = width;
  Window().client_height = height;
}

void ResetHeadless() { Window().Reset(); }

}  // namespace platform::window
