// What a window backend implements; window.cpp forwards the service's calls
// to the backend chosen for the run.
#pragma once

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/window/window.h"

namespace platform::window {

class Backend {
public:
  virtual ~Backend() = default;

  virtual WindowId CreateWindow(const CreateParams& params) = 0;
  virtual void DestroyWindow(WindowId window) = 0;
  virtual bool IsWindow(WindowId window) = 0;
  virtual uint32_t GetStyle(WindowId window) = 0;
  virtual void SetStyle(WindowId window, uint32_t style) = 0;
  virtual void ShowWindow(WindowId window, ShowCommand command) = 0;
  virtual void SetWindowPos(WindowId window, Layer layer, int32_t x, int32_t y, int32_t width, int32_t height,
                            uint32_t flags) = 0;
  virtual Rect GetWindowRect(WindowId window) = 0;
  virtual Rect GetClientRect(WindowId window) = 0;
  virtual Point ClientToScreen(WindowId window, Point point) = 0;
  virtual void SetUserData(WindowId window, void* data) = 0;
  virtual void* GetUserData(WindowId window) = 0;
  virtual void ValidateWindow(WindowId window) = 0;
  virtual void CloseImeWindow(WindowId window) = 0;

  virtual void GetScreenSize(int32_t* width, int32_t* height) = 0;
  virtual Rect GetWorkArea() = 0;
  virtual FrameMetrics GetFrameMetrics() = 0;
  virtual bool GetDisplayMode(int index, int* width, int* height) = 0;

  virtual Point GetCursorPos() = 0;
  virtual void ClipCursor(const Rect* rect) = 0;
  virtual void SetCapture(WindowId window) = 0;
  virtual void ReleaseCapture() = 0;
  virtual void ShowCursor(bool show) = 0;
  virtual void KeepDisplayAwake() = 0;

  virtual bool PeekEvent(Event* event) = 0;
  virtual intptr_t DispatchEvent(const Event& event) = 0;
  virtual intptr_t DefaultProc(WindowId window, const Event& event) = 0;
  virtual void PostQuit(int32_t exit_code) = 0;
};

// What every backend keeps of a window; a backend's own record derives from it.
struct WindowRecord {
  WindowId id = 0;
  uint32_t style = 0;
  void* user = nullptr;
  WindowProc proc = nullptr;
};

// What the backends share: their windows found by id, the events the
// service posts itself (quit, a close asked for by command), dispatch and the
// system's default handling. A backend says where a window's client area
// lies, how a window goes (Remove) and what opening the system menu does.
template <typename W>
class WindowTable : public Backend {
public:
  bool IsWindow(WindowId id) override { return Find(id) != nullptr; }

  uint32_t GetStyle(WindowId id) override {
    const W* w = Find(id);
    return w != nullptr ? w->style : 0;
  }

  void SetUserData(WindowId id, void* data) override {
    if (W* w = Find(id)) w->user = data;
  }

  void* GetUserData(WindowId id) override {
    const W* w = Find(id);
    return w != nullptr ? w->user : nullptr;
  }

  // The procedure hears of it first, then the window and its waiting events go.
  void DestroyWindow(WindowId id) override {
    W* w = Find(id);
    if (w == nullptr) return;
    Event e;
    e.kind = EventKind::Destroy;
    e.window = id;
    if (w->proc != nullptr) w->proc(id, e);
    w = Find(id);
    if (w == nullptr) return;  // the procedure destroyed it already
    Remove(*w);
    windows_.erase(windows_.begin() + (w - windows_.data()));
    posted_.erase(std::remove_if(posted_.begin(), posted_.end(), [id](const Event& x) { return x.window == id; }),
                  posted_.end());
    Removed(id);
  }

  Rect GetClientRect(WindowId id) override {
    const W* w = Find(id);
    return w != nullptr ? ClientOf(*w) : Rect{};
  }

  Point ClientToScreen(WindowId id, Point p) override {
    const W* w = Find(id);
    if (w == nullptr) return p;
    const Point origin = ClientOrigin(*w);
    return Point{p.x + origin.x, p.y + origin.y};
  }

  // Nothing is painted by the service.
  void ValidateWindow(WindowId) override {}

  intptr_t DispatchEvent(const Event& event) override {
    if (event.kind == EventKind::Quit) return 0;
    const W* w = Find(event.window);
    if (w == nullptr) return 0;
    if (w->proc == nullptr) return DefaultProc(event.window, event);
    return w->proc(event.window, event);
  }

  intptr_t DefaultProc(WindowId id, const Event& event) override {
    if (Find(id) == nullptr) return 0;
    if (event.kind == EventKind::Close) {
      DestroyWindow(id);
      return 0;
    }
    if (event.kind != EventKind::SysCommand) return 0;
    switch (event.command) {
      case SysCommand::KeyMenu:
      case SysCommand::MouseMenu:
        OpenSystemMenu(id);
        break;
      case SysCommand::Minimize:
        ShowWindow(id, ShowCommand::Minimize);
        break;
      case SysCommand::Restore:
        ShowWindow(id, ShowCommand::Restore);
        break;
      case SysCommand::Close:
        Post(EventKind::Close, id, 0);
        break;
      default:
        break;
    }
    return 0;
  }

  void PostQuit(int32_t exit_code) override { Post(EventKind::Quit, 0, exit_code); }

protected:
  W* Find(WindowId id) {
    if (id == 0) return nullptr;
    for (W& w : windows_)
      if (w.id == id) return &w;
    return nullptr;
  }

  Event& Post(EventKind kind, WindowId window, int32_t state) {
    Event e;
    e.kind = kind;
    e.window = window;
    e.state = state;
    posted_.push_back(e);
    return posted_.back();
  }

  bool TakePosted(Event* event) {
    if (posted_.empty()) return false;
    *event = posted_.front();
    posted_.pop_front();
    return true;
  }

  // The client area, (0, 0) at its top left, and that corner on the screen.
  virtual Rect ClientOf(const W& w) const = 0;
  virtual Point ClientOrigin(const W& w) const = 0;

  // What the system does with the window as it goes, and after it has gone.
  virtual void Remove(W&) {}
  virtual void Removed(WindowId) {}
  virtual void OpenSystemMenu(WindowId) {}

  std::vector<W> windows_;
  std::deque<Event> posted_;
};

Backend& HeadlessBackend();
// Windows of SDL2's video; the gl gpu backend shows its frames on them.
Backend& Sdl2Backend();

}  // namespace platform::window
