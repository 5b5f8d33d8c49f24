// SDL2 window backend: each window is an SDL window, one that OpenGL can
// draw on while the gpu service draws with OpenGL (the device owns the
// context), and the pump turns SDL's events into the window's own. Every SDL
// event also goes to the input backend, which keeps the devices' state.
//
// The window manager draws a window's frame outside what SDL reports, so a
// window's rectangle here is its client area and the frame metrics are 0:
// the outer size asked for is the client size given.
#include <SDL.h>

#include <algorithm>

#include "platform/audio/audio.h"
#include "platform/backend.h"
#include "platform/input/backends.h"
#include "platform/os.h"
#include "platform/sdl2.h"
#include "platform/window/window_backend.h"

namespace platform::window {
namespace {

constexpr uint32_t kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
constexpr int32_t kWheelNotch = 120;
// Twice the time between the game's calls while a pad is in use, so that
// the display stays on from one call to the next.
constexpr uint32_t kAwakeMs = 60000;

// The id is SDL's window id, never 0.
struct Window : WindowRecord {
  SDL_Window* sdl = nullptr;
};

class Sdl2 final : public WindowTable<Window> {
public:
  // SDL's video runs from the first call that needs it until the last
  // window is destroyed.
  bool Started() {
    if (started_) return true;
    started_ = sdl2::Start(kSubsystems);
    return started_;
  }

  WindowId CreateWindow(const CreateParams& params) override {
    if (!Started()) return 0;
    const int x = params.x == kDefaultPosition ? SDL_WINDOWPOS_UNDEFINED : params.x;
    const int y = params.y == kDefaultPosition ? SDL_WINDOWPOS_UNDEFINED : params.y;
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if ((params.style & kStyleCaption) == 0) flags |= SDL_WINDOW_BORDERLESS;
    if ((params.style & kStyleSizeFrame) != 0) flags |= SDL_WINDOW_RESIZABLE;
    // The gl device shows its frames on the window through OpenGL.
    if (IsGlBackend(BackendName("gpu"))) {
      flags |= SDL_WINDOW_OPENGL;
      sdl2::SetGlAttributes();
    }
    const char* title = params.title != nullptr ? params.title : "";
    SDL_Window* sdl = SDL_CreateWindow(title, x, y, std::max(1, params.width), std::max(1, params.height), flags);
    // A video driver without OpenGL still gives the program its window;
    // the device then draws nothing there.
    if (sdl == nullptr && (flags & SDL_WINDOW_OPENGL) != 0)
      sdl = SDL_CreateWindow(title, x, y, std::max(1, params.width), std::max(1, params.height),
                             flags & ~SDL_WINDOW_OPENGL);
    if (sdl == nullptr) {
      StopWhenUnused();
      return 0;
    }
    Window w;
    w.id = SDL_GetWindowID(sdl);
    w.sdl = sdl;
    w.style = params.style;
    w.proc = params.proc;
    windows_.push_back(w);
    sdl2::SetWindowPumps(true);
    return w.id;
  }

  // Only a caption gives the window a frame; a sizing frame lets the user
  // resize it.
  void SetStyle(WindowId id, uint32_t style) override {
    Window* w = Find(id);
    if (w == nullptr) return;
    w->style = style;
    SDL_SetWindowBordered(w->sdl, (style & kStyleCaption) != 0 ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(w->sdl, (style & kStyleSizeFrame) != 0 ? SDL_TRUE : SDL_FALSE);
  }

  void ShowWindow(WindowId id, ShowCommand command) override {
    Window* w = Find(id);
    if (w == nullptr) return;
    switch (command) {
      case ShowCommand::Hide:
        SDL_HideWindow(w->sdl);
        break;
      case ShowCommand::Show:
        SDL_ShowWindow(w->sdl);
        SDL_RaiseWindow(w->sdl);
        break;
      case ShowCommand::ShowNoActivate:
        SDL_ShowWindow(w->sdl);
        break;
      case ShowCommand::Restore:
        SDL_ShowWindow(w->sdl);
        SDL_RestoreWindow(w->sdl);
        break;
      case ShowCommand::Minimize:
        SDL_MinimizeWindow(w->sdl);
        break;
    }
  }

  // SDL cannot send a window to the bottom of the others; it only leaves
  // the top-most layer.
  void SetWindowPos(WindowId id, Layer layer, int32_t x, int32_t y, int32_t width, int32_t height,
                    uint32_t flags) override {
    Window* w = Find(id);
    if (w == nullptr) return;
    if (layer != Layer::Keep) SDL_SetWindowAlwaysOnTop(w->sdl, layer == Layer::TopMost ? SDL_TRUE : SDL_FALSE);
    if ((flags & kPosNoMove) == 0) SDL_SetWindowPosition(w->sdl, x, y);
    if ((flags & kPosNoSize) == 0) SDL_SetWindowSize(w->sdl, std::max(1, width), std::max(1, height));
    if ((flags & kPosShow) != 0) SDL_ShowWindow(w->sdl);
    if ((flags & kPosHide) != 0) SDL_HideWindow(w->sdl);
  }

  Rect GetWindowRect(WindowId id) override {
    const Window* w = Find(id);
    if (w == nullptr) return Rect{};
    const Point origin = ClientOrigin(*w);
    const Rect client = ClientOf(*w);
    return Rect{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  }


  // No composition window ever opens: text input stays off.
  void CloseImeWindow(WindowId id) override {
    if (Find(id) != nullptr) SDL_StopTextInput();
  }

  void GetScreenSize(int32_t* width, int32_t* height) override {
    SDL_DisplayMode mode{};
    if (!Started() || SDL_GetDesktopDisplayMode(0, &mode) != 0) mode.w = mode.h = 0;
    *width = mode.w;
    *height = mode.h;
  }

  Rect GetWorkArea() override {
    SDL_Rect r{};
    if (!Started() || SDL_GetDisplayUsableBounds(0, &r) != 0) return Rect{};
    return Rect{r.x, r.y, r.x + r.w, r.y + r.h};
  }

  FrameMetrics GetFrameMetrics() override { return FrameMetrics{}; }

  bool GetDisplayMode(int index, int* width, int* height) override {
    if (!Started() || index < 0 || index >= SDL_GetNumDisplayModes(0)) return false;
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(0, index, &mode) != 0) return false;
    *width = mode.w;
    *height = mode.h;
    return true;
  }

  // The cursor as the window's events last placed it: SDL's own mouse state
  // does not follow every event.
  Point GetCursorPos() override { return cursor_; }

  void ClipCursor(const Rect* rect) override {
    for (const Window& w : windows_) {
      if (rect == nullptr) {
        SDL_SetWindowMouseRect(w.sdl, nullptr);
        continue;
      }
      const Point origin = ClientOrigin(w);
      const SDL_Rect r{rect->left - origin.x, rect->top - origin.y, rect->Width(), rect->Height()};
      SDL_SetWindowMouseRect(w.sdl, &r);
    }
  }

  // Drivers without capture keep the mouse's events in the window anyway
  // while a button is down.
  void SetCapture(WindowId id) override {
    if (Find(id) == nullptr) return;
    capture_ = id;
    SDL_CaptureMouse(SDL_TRUE);
  }

  void ReleaseCapture() override {
    if (capture_ == 0) return;
    capture_ = 0;
    SDL_CaptureMouse(SDL_FALSE);
  }

  void ShowCursor(bool show) override {
    if (started_) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  }

  // The screen saver may run (sdl2::Start allows it) except for a while after
  // each call: a pad is no activity to the system.
  void KeepDisplayAwake() override {
    if (!started_) return;
    SDL_DisableScreenSaver();
    awake_since_ms_ = TickMs();
    held_awake_ = true;
  }

  bool PeekEvent(Event* event) override {
    if (held_awake_ && TickMs() - awake_since_ms_ >= kAwakeMs) {
      held_awake_ = false;
      if (started_) SDL_EnableScreenSaver();
    }
    if (posted_.empty() && started_) {
      SDL_Event e;
      while (posted_.empty() && SDL_PollEvent(&e) != 0) {
        input::Sdl2TakeEvent(e);
        Translate(e);
      }
    }
    return TakePosted(event);
  }

private:
  void Remove(Window& w) override {
    if (capture_ == w.id) ReleaseCapture();
    SDL_DestroyWindow(w.sdl);
  }

  void Removed(WindowId) override { StopWhenUnused(); }

  Point ClientOrigin(const Window& w) const override {
    Point p;
    SDL_GetWindowPosition(w.sdl, &p.x, &p.y);
    return p;
  }

  Rect ClientOf(const Window& w) const override {
    int width = 0, height = 0;
    SDL_GetWindowSize(w.sdl, &width, &height);
    return Rect{0, 0, width, height};
  }

  void StopWhenUnused() {
    if (!windows_.empty()) return;
    sdl2::SetWindowPumps(false);
    if (!started_) return;
    started_ = false;
    capture_ = 0;
    sdl2::Stop(kSubsystems);
  }

  // The window's events for one SDL event: none, one, or the several the
  // system sends when the application gains or loses activation.
  void Translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        Post(EventKind::Quit, 0, 0);
        break;
      case SDL_WINDOWEVENT:
        TranslateWindowEvent(e.window);
        break;
      case SDL_MOUSEMOTION:
        if (Find(e.motion.windowID) != nullptr) {
          Event& m = Post(EventKind::MouseMove, e.motion.windowID, 0);
          PlaceCursor(m, e.motion.x, e.motion.y);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        MouseButton button;
        if (Find(e.button.windowID) == nullptr || !WindowButton(e.button.button, &button)) break;
        Event& b = Post(e.type == SDL_MOUSEBUTTONDOWN ? EventKind::ButtonDown : EventKind::ButtonUp, e.button.windowID,
                        0);
        b.button = button;
        PlaceCursor(b, e.button.x, e.button.y);
        break;
      }
      case SDL_MOUSEWHEEL:
        if (Find(e.wheel.windowID) != nullptr && e.wheel.y != 0) {
          const int32_t notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
          Post(EventKind::MouseWheel, e.wheel.windowID, 0).delta =
              static_cast<int32_t>(std::clamp<int64_t>(int64_t{notches} * kWheelNotch, INT32_MIN, INT32_MAX));
        }
        break;
      default:
        break;
    }
  }

  void TranslateWindowEvent(const SDL_WindowEvent& e) {
    if (Find(e.windowID) == nullptr) return;
    switch (e.event) {
      case SDL_WINDOWEVENT_EXPOSED:
        Post(EventKind::Paint, e.windowID, 0);
        break;
      case SDL_WINDOWEVENT_MOVED:
        Post(EventKind::Move, e.windowID, 0);
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED: {
        Event& size = Post(EventKind::Size, e.windowID, 0);
        size.x = e.data1;
        size.y = e.data2;
        break;
      }
      case SDL_WINDOWEVENT_CLOSE:
        Post(EventKind::Close, e.windowID, 0);
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Sound that is not heard in the background comes back.
        audio::SetAppActive(true);
        Post(EventKind::ActivateApp, e.windowID, 1);
        Post(EventKind::NcActivate, e.windowID, 1);
        Post(EventKind::Activate, e.windowID, kActive);
        Post(EventKind::ImeSetContext, e.windowID, 1);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        audio::SetAppActive(false);
        Post(EventKind::ActivateApp, e.windowID, 0);
        Post(EventKind::NcActivate, e.windowID, 0);
        Post(EventKind::Activate, e.windowID, kInactive);
        break;
      default:
        break;
    }
  }

  // Mouse events carry client coordinates; the cursor is kept on the screen.
  void PlaceCursor(Event& event, int32_t x, int32_t y) {
    event.x = x;
    event.y = y;
    const Window* w = Find(event.window);
    const Point origin = w != nullptr ? ClientOrigin(*w) : Point{};
    cursor_ = Point{origin.x + x, origin.y + y};
  }

  static bool WindowButton(uint8_t sdl_button, MouseButton* button) {
    switch (sdl_button) {
      case SDL_BUTTON_LEFT:
        *button = MouseButton::Left;
        return true;
      case SDL_BUTTON_RIGHT:
        *button = MouseButton::Right;
        return true;
      case SDL_BUTTON_MIDDLE:
        *button = MouseButton::Middle;
        return true;
      default:
        return false;
    }
  }

  bool started_ = false;
  bool held_awake_ = false;
  uint32_t awake_since_ms_ = 0;
  Point cursor_;
  WindowId capture_ = 0;
};

}  // namespace

Backend& Sdl2Backend() {
  static Sdl2 backend;
  return backend;
}

}  // namespace platform::window
