/*
 * Takes the window's events and keeps the state the rest of the program reads from them:
 * activation, mouse capture, wheel sum and mouse position. StaticWndProc finds the kernel object
 * in the window's user word and hands it the event; CWindow::WndProc updates the state and passes
 * most events on to the default handling. Mode switches are only noted in g_pending_mode, to be
 * carried out later by the message pump. The cursor helpers work from the same window object and
 * the host's settings.
 */
#include "graphics/device/game_window.h"

#include <algorithm>
#include <cstring>

#include "core/sys/time.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "platform/os.h"

namespace win = platform::window;

namespace {

CKernel* g_kernel = nullptr;
int32_t g_pending_mode = 0;
int32_t g_mouse_x = 0;
int32_t g_mouse_y = 0;
// Microsecond time at which the program went inactive with pausing on; 0 while no such pause is
// being timed.
uint64_t g_inactive_stamp = 0;

// A click that activates the window must not also start a capture.
constexpr uint32_t kClickActivateMs = 16;

bool Setting(uint32_t offset) { return GetGraphicsHost().GetSettingByte(offset) != 0; }

// Before Create has set the graphics pointer the window counts as not full screen.
bool IsFullscreen() {
  const GraphicSystem* gs = GameWindow().graphics;
  return gs != nullptr && gs->fullscreen != 0;
}

// strncpy writes no terminator when the text fills the space, so the last byte is set by hand: at
// most 99 characters survive. A null text becomes an empty one.
void CopyText(char (&out)[100], const char* text) {
  std::strncpy(out, text != nullptr ? text : "", sizeof(out) - 1);
  out[sizeof(out) - 1] = '\0';
}

// The client rectangle in screen coordinates.
win::Rect ClientOnScreen(win::WindowId window) {
  const win::Rect client = win::GetClientRect(window);
  const win::Point top_left = win::ClientToScreen(window, win::Point{client.left, client.top});
  const win::Point bottom_right = win::ClientToScreen(window, win::Point{client.right, client.bottom});
  return win::Rect{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
}

int32_t TruncToInt(float value) {
  if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
  return static_cast<int32_t>(value);
}

// The bits are those of capture_bits; 0 marks a button that takes no part in the capture.
uint32_t ButtonBit(win::MouseButton button) {
  switch (button) {
    case win::MouseButton::Left: return 1;
    case win::MouseButton::Right: return 2;
    default: return 0;
  }
}

}  // namespace

intptr_t CKernel::WndProc(win::WindowId window, const win::Event& event) { return win::DefaultProc(window, event); }

CWindow::CWindow()
    : handle(0), active(0), click_activate_ms(0), title{}, class_name{}, wheel(0), capture_bits(0), graphics(nullptr) {
  CopyText(title, "Quilmarion");
  CopyText(class_name, "Quilmarion");
}

CWindow& GameWindow() {
  static CWindow window;
  return window;
}

// The user word is filled on the window's first event and then kept, so a later change of g_kernel
// does not redirect an existing window. While there is no kernel, events get the default handling.
intptr_t StaticWndProc(win::WindowId window, const win::Event& event) {
  if (win::GetUserData(window) == nullptr) win::SetUserData(window, g_kernel);
  auto* kernel = static_cast<CKernel*>(win::GetUserData(window));
  return kernel != nullptr ? kernel->WndProc(window, event) : win::DefaultProc(window, event);
}

void CWindow::Create(GraphicSystem* gs, const char* text) {
  GraphicsHost& host = GetGraphicsHost();
  graphics = gs;
  // Must be set before CreateWindow, because the system sends events to the window procedure while
  // the window is still being made.
  g_kernel = this;
  CopyText(title, text);
  CopyText(class_name, text);

  const bool fullscreen = gs->fullscreen != 0;
  const bool popup = fullscreen || gs->borderless != 0;
  win::CreateParams params;
  params.title = title;
  params.x = win::kDefaultPosition;
  params.y = 0;
  params.width = host.GetWindowWidth();
  params.height = host.GetWindowHeight();
  params.style = popup ? win::kStylePopup
                       : win::kStyleCaption | win::kStyleSysMenu | win::kStyleSizeFrame | win::kStyleMinimizeBox;
  params.proc = &StaticWndProc;
  handle = win::CreateWindow(params);

  // The window cannot be resized by dragging its frame.
  win::SetStyle(handle, win::GetStyle(handle) & ~win::kStyleSizeFrame);

  if (fullscreen) {
    win::SetWindowPos(handle, win::Layer::Keep, 0, 0, host.GetScreenWidth(), host.GetScreenHeight(), win::kPosNoMove);
  } else {
    // Grow the outer size by the frame so that the client area is exactly the configured size.
    const win::Rect client = win::GetClientRect(handle);
    // If an outer width of 1280 leaves a client width of 1264, the frame takes 16, and 2 * 1280 -
    // 1264 = 1296 makes the client 1280 wide. Without a frame both widths are equal and the size
    // stays.
    win::SetWindowPos(handle, win::Layer::Keep, 0, 0, 2 * params.width - client.Width(),
                      2 * params.height - client.Height(), win::kPosNoMove);
  }
  // A captioned window is centred in the work area and a borderless one on the whole screen; a
  // full-screen window is not centred.
  if (!popup) {
    CenterWindow(0);
  } else if (!fullscreen) {
    CenterWindow(1);
  }
}

// The handle is cleared first, so a call made while the window is being destroyed, or a second one
// later, returns at once.
void CWindow::Destroy() {
  if (handle == 0) return;
  const win::WindowId window = handle;
  handle = 0;
  win::DestroyWindow(window);
}

void CWindow::CenterWindow(int32_t whole_screen) {
  win::Rect area;
  if (whole_screen != 0) {
    win::GetScreenSize(&area.right, &area.bottom);
  } else {
    area = win::GetWorkArea();
  }
  const win::Rect rect = win::GetWindowRect(handle);
  // An area 1920 wide and a window 1296 wide give an offset of 312. A window wider than the area
  // gets a negative offset and sticks out equally on both sides.
  const int32_t x = area.left + (area.Width() - rect.Width()) / 2;
  const int32_t y = area.top + (area.Height() - rect.Height()) / 2;
  win::SetWindowPos(handle, win::Layer::Keep, x, y, 0, 0, win::kPosNoSize);
}

// Cases that break still reach the default handling at the end; cases that return 0 keep the event
// from it.
intptr_t CWindow::WndProc(win::WindowId window, const win::Event& event) {
  GraphicsHost& host = GetGraphicsHost();
  switch (event.kind) {
    case win::EventKind::Paint:
      // An area left invalid would make the system send paint events again and again.
      win::ValidateWindow(window);
      return 0;

    case win::EventKind::Destroy:
      win::PostQuit(0);
      break;

    // The clip rectangle is in screen coordinates, so it has to be set anew whenever the client
    // area moves or changes size.
    case win::EventKind::Move:
    case win::EventKind::Size:
    case win::EventKind::Moving:
    case win::EventKind::EnterSizeMove:
      ClipCursorToClient(1);
      break;

    case win::EventKind::ExitSizeMove:
      if (Setting(kSettingClipCursor)) win::ClipCursor(nullptr);
      break;

    case win::EventKind::Activate:
      if (event.state == win::kClickActive) click_activate_ms = platform::TickMs();
      break;

    case win::EventKind::ButtonDown: {
      const uint32_t bit = ButtonBit(event.button);
      // After an activating click at 1000 ms, a press at 1010 is ignored and one at 1016 starts a
      // capture.
      if (bit != 0 && platform::TickMs() - click_activate_ms >= kClickActivateMs) {
        // The first button takes the capture and the last one released gives it up: left down
        // makes the bits 1, right down 3, left up 2, and only right up brings them to 0.
        if (capture_bits == 0) win::SetCapture(window);
        capture_bits |= bit;
      }
      break;
    }

    case win::EventKind::ButtonUp: {
      const uint32_t bit = ButtonBit(event.button);
      if (bit == 0) break;
      capture_bits &= ~bit;
      if (capture_bits == 0) win::ReleaseCapture();
      break;
    }

    case win::EventKind::MouseWheel:
      wheel += event.delta;
      break;

    case win::EventKind::MouseMove: {
      const win::Rect client = win::GetClientRect(window);
      const float render_w = static_cast<float>(host.GetScreenWidth());
      const float render_h = static_cast<float>(host.GetScreenHeight());
      // With a client width of 1280 and a render width of 1920, x 640 becomes 960. The lower bound
      // of 1 avoids a division by zero when the client area is empty.
      g_mouse_x = TruncToInt(static_cast<float>(event.x) * render_w /
                             std::max(1.0f, static_cast<float>(client.Width())));
      g_mouse_y = TruncToInt(static_cast<float>(event.y) * render_h /
                             std::max(1.0f, static_cast<float>(client.Height())));
      break;
    }

    case win::EventKind::ImeSetContext:
      win::CloseImeWindow(window);
      return 0;

    case win::EventKind::ImeComposition:
    case win::EventKind::ImeEndComposition:
      return 0;

    case win::EventKind::SysCommand:
      switch (event.command) {
        case win::SysCommand::KeyMenu:
          // Alt opens no menu.
          return 0;
        // Only the first of these commands sets the stamp; one that is still waiting is kept, so
        // the interval is counted from its start.
        case win::SysCommand::Size:
        case win::SysCommand::Move:
        case win::SysCommand::MouseMenu:
        case win::SysCommand::Restore:
          // Time spent in the system's move or size loop is not frame time.
          if (graphics != nullptr && graphics->modal_stamp_us == 0) graphics->modal_stamp_us = GetTimeMicro();
          break;
        default:
          break;
      }
      break;

    // The host writes first, while the window still exists; the default handling of a close then
    // destroys it, which leads to the quit posted under Destroy.
    case win::EventKind::Close:
      host.WriteSmemory();
      break;

    case win::EventKind::NcActivate:
      if (graphics != nullptr && graphics->borderless != 0) {
        const uint32_t keep = win::kPosNoMove | win::kPosNoSize;
        // An active borderless window stays above all others. On deactivation it first leaves the
        // top-most group and then goes to the bottom, without being activated by the move.
        if (event.state != 0) {
          win::SetWindowPos(window, win::Layer::TopMost, 0, 0, 0, 0, keep);
        } else {
          win::SetWindowPos(window, win::Layer::NotTopMost, 0, 0, 0, 0, keep);
          win::SetWindowPos(window, win::Layer::Bottom, 0, 0, 0, 0, keep | win::kPosNoActivate);
        }
      }
      break;

    case win::EventKind::ActivateApp:
      OnActivateApp(event.state);
      return 0;

    default:
      break;
  }
  return win::DefaultProc(window, event);
}

// Compares the reported state with the last one. The pause, the minimizing and the return to full
// screen happen only on a real change between 0 and 1; a repeated report just renews the cursor
// clip and, when inactive, the input reset.
void CWindow::OnActivateApp(int32_t now_active) {
  GraphicsHost& host = GetGraphicsHost();
  const int32_t was_active = active;

  // Time spent inactive, with pausing on, is not frame time; the movie waits too.
  if (Setting(kSettingPauseInactive) && host.HasSceneTargets()) {
    if (was_active == 1 && now_active == 0) {
      if (g_inactive_stamp == 0) g_inactive_stamp = GetTimeMicro();
      host.PauseMovie(1);
    } else if (was_active == 0 && now_active == 1) {
      if (g_inactive_stamp > 0) {
        // Moving the last frame's time forward by the time away hides it from the next frame: five
        // seconds inactive add 5,000,000 microseconds.
        if (graphics != nullptr) graphics->last_frame_us += GetTimeMicro() - g_inactive_stamp;
        g_inactive_stamp = 0;
      }
      host.PauseMovie(0);
    }
  }

  const bool fullscreen = IsFullscreen();
  if (was_active == 1 && now_active == 0) {
    if (fullscreen) {
      // The full-screen window has a minimize box only while it is away; the branch for the return
      // takes it off again.
      win::SetStyle(handle, (win::GetStyle(handle) & ~win::kStyleSizeFrame) | win::kStyleMinimizeBox);
      win::ShowWindow(handle, win::ShowCommand::Minimize);
    }
    if (Setting(kSettingClipCursor)) win::ClipCursor(nullptr);
    active = 0;
    host.ResetInputOnFocus();
  } else if (was_active == 0 && now_active == 1) {
    if (fullscreen) {
      win::SetStyle(handle, win::GetStyle(handle) & ~(win::kStyleSizeFrame | win::kStyleMinimizeBox));
      win::SetWindowPos(handle, win::Layer::TopMost, 0, 0, 0, 0, win::kPosNoMove | win::kPosNoSize);
      // The next pump enters full screen again.
      g_pending_mode = kModeWindowMode;
    }
    ClipCursorToClient(1);
    active = 1;
  } else if (now_active != 0) {
    // Reached when the state was already active, or when the system reports a nonzero value other
    // than 1; it is stored as 1 either way.
    ClipCursorToClient(1);
    active = 1;
  } else {
    if (Setting(kSettingClipCursor)) win::ClipCursor(nullptr);
    active = 0;
    host.ResetInputOnFocus();
  }
}

void RequestModeChange(int32_t code) { g_pending_mode = code; }
int32_t GetPendingModeCode() { return g_pending_mode; }

void GetMousePosition(int32_t* x, int32_t* y) {
  *x = g_mouse_x;
  *y = g_mouse_y;
}

void ResetWindowValues() {
  g_pending_mode = 0;
  g_mouse_x = g_mouse_y = 0;
  g_inactive_stamp = 0;
}

// With the setting off the cursor is left entirely alone, even when the flag asks to free it.
void ClipCursorToClient(int32_t on) {
  if (!Setting(kSettingClipCursor)) return;
  if (on == 0) {
    win::ClipCursor(nullptr);
    return;
  }
  const win::Rect rect = ClientOnScreen(GameWindow().handle);
  win::ClipCursor(&rect);
}

bool IsCursorInClient() {
  if (Setting(kSettingClipCursor) || IsFullscreen()) return true;
  const win::Point p = win::GetCursorPos();
  const win::Rect r = ClientOnScreen(GameWindow().handle);
  // All four edges count as inside.
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// With pausing off the window counts as active whatever its real state.
bool IsWindowActiveForPause() { return Setting(kSettingPauseInactive) ? GameWindow().active != 0 : true; }

bool IsWindowedAndInactive() { return IsFullscreen() ? false : GameWindow().active == 0; }
