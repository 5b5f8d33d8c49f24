/*
 * Keeps the window's active flag, set by activation events as PumpWindowEvents drains the queue,
 * and answers focus and cursor questions from it, the host settings and the platform window.
 */
#include "graphics/device/window.h"

#include "graphics/device/graphics_host.h"
#include "platform/window/window.h"

namespace {

FocusLostCallback g_focus_lost = nullptr;
bool g_active = false;

bool IsFullScreen() { return HostSettingsByte(kSettingWindowMode) == 1; }

// The flag changes before the callback runs, so a callback that asks IsWindowedAndInactive already
// gets the new state.
void OnActivateApp(bool active) {
  g_active = active;
  if (!active && g_focus_lost != nullptr) g_focus_lost();
}

}  // namespace

void SetFocusLostCallback(FocusLostCallback callback) { g_focus_lost = callback; }

void PumpWindowEvents() {
  platform::window::Event event;
  while (platform::window::PollEvent(&event)) {
    if (event.kind == platform::window::Event::Kind::kActivate) OnActivateApp(event.active);
  }
}

bool IsWindowedAndInactive() { return !IsFullScreen() && !g_active; }

bool IsCursorInClient() {
  if (HostSettingsByte(kSettingClipCursor) != 0 || IsFullScreen()) return true;
  int x = 0, y = 0, width = 0, height = 0;
  platform::window::GetCursorPos(&x, &y);
  platform::window::GetClientSize(&width, &height);
  return x >= 0 && y >= 0 && x <= width && y <= height;
}
