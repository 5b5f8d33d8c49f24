/*
 * Forwards each call of the window service to the SDL2 or the headless backend, picked by name at
 * the moment of the call. The functions keep no state of their own: windows, waiting events and
 * the capture belong to the backend object. A program's loop takes an event with PeekEvent and
 * passes it to DispatchEvent; the window's procedure can hand what it does not take to
 * DefaultProc. The headless test controls do not go through this choice and act on the headless
 * object even while SDL2 is active.
 */
#include "platform/window/window.h"

#include "platform/backend.h"
#include "platform/window/window_backend.h"

namespace platform::window {
namespace {

// "sdl2" and the desktop default are SDL2's windows; "headless" and any
// other name the headless backend's. A run chooses once, before the first
// window; asking on every call lets a test change the choice between cases.
Backend& Active() {
  // A window id has meaning only to the backend that created it, so the name should change only
  // when no window is open.
  const char* name = BackendName("window");
  return IsSdl2Backend(name) ? Sdl2Backend() : HeadlessBackend();
}

}  // namespace

WindowId CreateWindow(const CreateParams& params) { return Active().CreateWindow(params); }
void DestroyWindow(WindowId window) { Active().DestroyWindow(window); }
bool IsWindow(WindowId window) { return Active().IsWindow(window); }
uint32_t GetStyle(WindowId window) { return Active().GetStyle(window); }
void SetStyle(WindowId window, uint32_t style) { Active().SetStyle(window, style); }
void ShowWindow(WindowId window, ShowCommand command) { Active().ShowWindow(window, command); }
void SetWindowPos(WindowId window, Layer layer, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
  Active().SetWindowPos(window, layer, x, y, width, height, flags);
}
Rect GetWindowRect(WindowId window) { return Active().GetWindowRect(window); }
Rect GetClientRect(WindowId window) { return Active().GetClientRect(window); }
Point ClientToScreen(WindowId window, Point point) { return Active().ClientToScreen(window, point); }
void SetUserData(WindowId window, void* data) { Active().SetUserData(window, data); }
void* GetUserData(WindowId window) { return Active().GetUserData(window); }
void ValidateWindow(WindowId window) { Active().ValidateWindow(window); }
void CloseImeWindow(WindowId window) { Active().CloseImeWindow(window); }

void GetScreenSize(int32_t* width, int32_t* height) { Active().GetScreenSize(width, height); }
Rect GetWorkArea() { return Active().GetWorkArea(); }
FrameMetrics GetFrameMetrics() { return Active().GetFrameMetrics(); }
bool GetDisplayMode(int index, int* width, int* height) { return Active().GetDisplayMode(index, width, height); }

Point GetCursorPos() { return Active().GetCursorPos(); }
void ClipCursor(const Rect* rect) { Active().ClipCursor(rect); }
void SetCapture(WindowId window) { Active().SetCapture(window); }
void ReleaseCapture() { Active().ReleaseCapture(); }
void ShowCursor(bool show) { Active().ShowCursor(show); }
void KeepDisplayAwake() { Active().KeepDisplayAwake(); }

// May do more than read a queue: SDL2 polls and translates system events here, and the headless
// backend may run its idle hook.
bool PeekEvent(Event* event) { return Active().PeekEvent(event); }
intptr_t DispatchEvent(const Event& event) { return Active().DispatchEvent(event); }
intptr_t DefaultProc(WindowId window, const Event& event) { return Active().DefaultProc(window, event); }
void PostQuit(int32_t exit_code) { Active().PostQuit(exit_code); }

}  // namespace platform::window
