// The window service: the program's one window, its styles, placement and
// layer, the desktop's work area, display modes and frame metrics, the
// cursor, and the message pump that yields events of our own kinds. The
// engine's window object takes the events through a window procedure.
//
// Backends, chosen by BackendName("window"): "headless" keeps the window's
// state for tests, plays events a test queues and offers display modes a test
// sets; "sdl2", the desktop default, makes SDL2 windows (a window's rectangle
// is its client area there, the window manager's frame lies outside it) and
// its pump also hands the devices' events to the input service.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform::window {

// 0 means no window.
using WindowId = uint32_t;

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

struct Point {
  int32_t x = 0, y = 0;
};

// Style bits; the non-client area follows from them (see FrameMetrics).
enum Style : uint32_t {
  kStylePopup = 1u << 0,
  kStyleCaption = 1u << 1,
  kStyleSysMenu = 1u << 2,
  kStyleSizeFrame = 1u << 3,
  kStyleMinimizeBox = 1u << 4,
};

enum class EventKind : uint8_t {
  None,
  Paint,
  Close,
  Destroy,
  Activate,     // state: 0 inactive, 1 active, 2 active by a mouse click
  ActivateApp,  // state: 1 the application became active, 0 it lost activation
  NcActivate,   // state: 1 activating, 0 deactivating
  Move,
  Size,  // x, y: the new client width and height, where the backend reports them
  Moving,
  EnterSizeMove,
  ExitSizeMove,
  SysCommand,  // command
  ButtonDown,  // button, x, y in client coordinates
  ButtonUp,
  MouseWheel,  // delta, signed, 120 per notch
  MouseMove,   // x, y in client coordinates
  ImeSetContext,
  ImeComposition,
  ImeEndComposition,
  Quit,  // state: exit code; never sent to a window
};

enum class SysCommand : uint8_t { Other, KeyMenu, Size, Move, MouseMenu, Restore, Minimize, Maximize, Close };

enum class MouseButton : uint8_t { Left, Right, Middle };

constexpr int32_t kInactive = 0;
constexpr int32_t kActive = 1;
constexpr int32_t kClickActive = 2;

struct Event {
  EventKind kind = EventKind::None;
  WindowId window = 0;
  int32_t state = 0;
  int32_t x = 0, y = 0;
  int32_t delta = 0;
  SysCommand command = SysCommand::Other;
  MouseButton button = MouseButton::Left;
};

using WindowProc = intptr_t (*)(WindowId window, const Event& event);

// Placement of a window that is created without a position.
constexpr int32_t kDefaultPosition = INT32_MIN;

struct CreateParams {
  const char* title = "";
  int32_t x = kDefaultPosition, y = kDefaultPosition;
  int32_t width = 0, height = 0;  // outer size
  uint32_t style = 0;
  WindowProc proc = nullptr;
};

enum class ShowCommand : uint8_t { Hide, Show, ShowNoActivate, Restore, Minimize };

// Layer changes of SetWindowPos.
enum class Layer : uint8_t { Keep, TopMost, NotTopMost, Bottom };

enum PosFlags : uint32_t {
  kPosNoMove = 1u << 0,
  kPosNoSize = 1u << 1,
  kPosNoActivate = 1u << 2,
  kPosShow = 1u << 3,
  kPosHide = 1u << 4,
};

// The desktop's sizing-frame thickness and caption height, in pixels.
struct FrameMetrics {
  int32_t frame_x = 0, frame_y = 0, caption = 0;
};

// ---- windows ---------------------------------------------------------------

// The window starts hidden. 0 when it cannot be created.
WindowId CreateWindow(const CreateParams& params);
// Sends Destroy to the window's procedure, then forgets the window.
void DestroyWindow(WindowId window);
bool IsWindow(WindowId window);

uint32_t GetStyle(WindowId window);
void SetStyle(WindowId window, uint32_t style);

void ShowWindow(WindowId window, ShowCommand command);
void SetWindowPos(WindowId window, Layer layer, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);

// Outer rectangle in screen coordinates.
Rect GetWindowRect(WindowId window);
// Client rectangle: (0, 0, client width, client height).
Rect GetClientRect(WindowId window);
Point ClientToScreen(WindowId window, Point point);

// One pointer-sized word the owner may keep with the window (0 at creation).
void SetUserData(WindowId window, void* data);
void* GetUserData(WindowId window);

// Marks the window as drawn; nothing is painted by the service.
void ValidateWindow(WindowId window);
// Closes the window's input-method window, which then never shows.
void CloseImeWindow(WindowId window);

// ---- desktop ---------------------------------------------------------------

// Size of the primary screen.
void GetScreenSize(int32_t* width, int32_t* height);
// The primary screen less the task bars.
Rect GetWorkArea();
FrameMetrics GetFrameMetrics();
// The index-th display mode of the primary display; false past the end.
bool GetDisplayMode(int index, int* width, int* height);

// ---- cursor ----------------------------------------------------------------

Point GetCursorPos();
// Confines the cursor to the rectangle (screen coordinates); null frees it.
void ClipCursor(const Rect* rect);
void SetCapture(WindowId window);
void ReleaseCapture();
// Shows or hides the system cursor over the program's windows.
void ShowCursor(bool show);

// ---- power -------------------------------------------------------------------

// Keeps the display from blanking while the player uses a pad, which the
// system does not count as activity: asks for the display to stay on and
// sends a mouse move of (0, 0).
void KeepDisplayAwake();

// ---- message pump ----------------------------------------------------------

// Takes the next waiting event; false when none waits.
bool PeekEvent(Event* event);
// Hands the event to its window's procedure; 0 for an event without window.
intptr_t DispatchEvent(const Event& event);
// The system's handling of an event the procedure does not take: Close
// destroys the window, the keyboard-menu command opens the system menu,
// Minimize and Restore commands change the window's state.
intptr_t DefaultProc(WindowId window, const Event& event);
// Queues a Quit event.
void PostQuit(int32_t exit_code);

// ---- headless backend controls, for tests ------------------------------------

// Display modes offered by GetDisplayMode (default: one mode, 1920 x 1080).
void SetHeadlessDisplayModes(const std::vector<std::pair<int, int>>& modes);

// Forgets every window, event, clip and capture and restores the defaults:
// screen 1920 x 1080, work area (0, 0, 1920, 1040), frame 4 x 4, caption 23,
// one display mode 1920 x 1080, the cursor at (0, 0) and shown, the
// application inactive, no cursor or keep-awake calls counted.
void HeadlessReset();
// Moves the cursor. A move queues MouseMove (client coordinates) for the
// window that captured the mouse, else for the window under the cursor.
void HeadlessSetCursorPos(Point point);
// Queues an event as if the system had posted it.
void HeadlessQueueEvent(const Event& event);
// Changes the application's activation as a user would, queueing the events
// the system sends: ActivateApp, NcActivate and Activate (by a click when asked).
void HeadlessSetFocus(bool active, bool by_click = false);
// Called each time PeekEvent finds no event; a test may queue events from it.
void HeadlessSetIdleHook(std::function<void()> hook);

struct HeadlessWindowState {
  bool exists = false;
  std::string title;
  uint32_t style = 0;
  Rect rect;  // outer rectangle
  int32_t client_width = 0, client_height = 0;
  bool visible = false;
  bool minimised = false;
  bool top_most = false;
  bool at_bottom = false;
  int32_t system_menu_opens = 0;
  int32_t ime_closes = 0;
};
HeadlessWindowState HeadlessWindow(WindowId window);

struct HeadlessCursorState {
  Point position;
  bool clipped = false;
  Rect clip;
  WindowId capture = 0;
  bool app_active = false;
  bool cursor_shown = true;
  int32_t cursor_shows = 0, cursor_hides = 0;  // ShowCursor calls
};
HeadlessCursorState HeadlessCursor();
// KeepDisplayAwake calls since the last reset.
int32_t HeadlessKeepAwakeCount();

}  // namespace platform::window
