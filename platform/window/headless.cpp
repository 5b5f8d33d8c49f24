// Headless window backend: windows are records, the screen and the desktop
// are numbers a test may set, and events come from a queue that the service
// itself and the tests fill.
#include <algorithm>

#include "platform/window/window_backend.h"

namespace platform::window {
namespace {

// The outer rectangle is what is stored. ClientOrigin and ClientOf work out the client area from
// it, the style and the frame metrics on each request, so the two cannot drift apart.
struct Window : WindowRecord {
  std::string title;
  Rect rect;
  bool visible = false;
  bool minimised = false;
  bool top_most = false;
  bool at_bottom = false;
  int32_t system_menu_opens = 0;
  int32_t ime_closes = 0;
};

class Headless final : public WindowTable<Window> {
public:
  Headless() { Reset(); }

  // The constructor runs this too, so the real defaults stand here and not in the member
  // initialisers, which leave the screen at 0 x 0. Windows are dropped without a Destroy event,
  // and ids start again at 1, so an id kept from before a reset may name a different window
  // afterwards.
  void Reset() {
    windows_.clear();
    posted_.clear();
    next_id_ = 1;
    screen_width_ = 1920;
    screen_height_ = 1080;
    work_area_ = Rect{0, 0, 1920, 1040};
    metrics_ = FrameMetrics{4, 4, 23};
    modes_ = {{1920, 1080}};
    cursor_ = Point{};
    clipped_ = false;
    clip_ = Rect{};
    capture_ = 0;
    app_active_ = false;
    idle_ = nullptr;
    cursor_shown_ = true;
    cursor_shows_ = cursor_hides_ = 0;
    keep_awake_ = 0;
  }

  // ---- controls ----

  void SetModes(const std::vector<std::pair<int, int>>& modes) { modes_ = modes; }
  // As the system does, a cursor that moves tells the window that captured
  // the mouse, else the window whose client area it is over, where it is now.
  void SetCursor(Point point) {
    const bool moved = point.x != cursor_.x || point.y != cursor_.y;
    cursor_ = point;
    // Setting the position the cursor already has queues nothing, so a test that wants a MouseMove
    // must change at least one coordinate.
    if (!moved) return;
    const Window* target = Find(capture_);
    // The search runs only when no window holds the capture. It takes the first hit in the order
    // of windows_; layer and visibility play no part.
    for (size_t i = 0; target == nullptr && i < windows_.size(); ++i) {
      const Point o = ClientOrigin(windows_[i]);
      const Rect c = ClientOf(windows_[i]);
      // Right and bottom edges are exclusive. With the default metrics a captioned 100 x 100
      // window at (10, 10) has its client origin at (14, 37) and a client area of 92 x 69, so x
      // from 14 to 105 and y from 37 to 105 are inside.
      const bool inside = point.x >= o.x && point.x < o.x + c.right && point.y >= o.y && point.y < o.y + c.bottom;
      if (inside) target = &windows_[i];
    }
    if (target == nullptr) return;
    const Point o = ClientOrigin(*target);
    Event e;
    e.kind = EventKind::MouseMove;
    e.window = target->id;
    // For a capturing window the point may lie outside the client area, so these coordinates can
    // be negative or exceed the client size.
    e.x = point.x - o.x;
    e.y = point.y - o.y;
    posted_.push_back(e);
  }
  void Queue(const Event& event) { posted_.push_back(event); }
  void SetIdleHook(std::function<void()> hook) { idle_ = std::move(hook); }

  // The system tells every top-level window of the application, then the
  // window that gains or loses activation.
  void ChangeActivation(bool active, bool by_click) {
    // Only a change of state queues events, so showing a window while the application is already
    // active adds none. The flag is stored even when there is no window to tell.
    if (app_active_ == active) return;
    app_active_ = active;
    const WindowId target = windows_.empty() ? 0 : windows_.front().id;
    if (target == 0) return;
    Event e;
    e.window = target;
    e.kind = EventKind::ActivateApp;
    e.state = active ? 1 : 0;
    posted_.push_back(e);
    // The same record is queued again with only its kind changed, so NcActivate carries the 1 or 0
    // of ActivateApp. Only Activate tells a click (2) from other activation (1), and by_click has
    // no effect on losing activation.
    e.kind = EventKind::NcActivate;
    posted_.push_back(e);
    e.kind = EventKind::Activate;
    e.state = active ? (by_click ? kClickActive : kActive) : kInactive;
    posted_.push_back(e);
  }

  HeadlessWindowState StateOf(WindowId id) {
    HeadlessWindowState s;
    const Window* w = Find(id);
    // An unknown id yields the default record, whose exists is false.
    if (w == nullptr) return s;
    s.exists = true;
    s.title = w->title;
    s.style = w->style;
    s.rect = w->rect;
    const Rect client = ClientOf(*w);
    s.client_width = client.right;
    s.client_height = client.bottom;
    s.visible = w->visible;
    s.minimised = w->minimised;
    s.top_most = w->top_most;
    s.at_bottom = w->at_bottom;
    s.system_menu_opens = w->system_menu_opens;
    s.ime_closes = w->ime_closes;
    return s;
  }

  HeadlessCursorState Cursor() const {
    HeadlessCursorState s;
    s.position = cursor_;
    s.clipped = clipped_;
    s.clip = clip_;
    s.capture = capture_;
    s.app_active = app_active_;
    s.cursor_shown = cursor_shown_;
    s.cursor_shows = cursor_shows_;
    s.cursor_hides = cursor_hides_;
    return s;
  }

  int32_t KeepAwakeCount() const { return keep_awake_; }

  // ---- service ----

  WindowId CreateWindow(const CreateParams& params) override {
    Window w;
    // Ids only rise between resets, so the id of a destroyed window does not come to mean a newer
    // one.
    w.id = next_id_++;
    w.title = params.title != nullptr ? params.title : "";
    w.style = params.style;
    // Each axis falls back to 0 by itself. The marker is INT32_MIN and must be replaced before it
    // can enter the rectangle as a coordinate.
    const int32_t x = params.x == kDefaultPosition ? 0 : params.x;
    const int32_t y = params.y == kDefaultPosition ? 0 : params.y;
    // A negative size counts as 0, which keeps right >= left and bottom >= top.
    w.rect = Rect{x, y, x + std::max(0, params.width), y + std::max(0, params.height)};
    w.proc = params.proc;
    windows_.push_back(w);
    return w.id;
  }

  void SetStyle(WindowId id, uint32_t style) override {
    if (Window* w = Find(id)) w->style = style;
  }

  void ShowWindow(WindowId id, ShowCommand command) override {
    Window* w = Find(id);
    if (w == nullptr) return;
    switch (command) {
      case ShowCommand::Hide:
        w->visible = false;
        break;
      // Show and Restore act alike here: both undo a minimise and activate the application, while
      // ShowNoActivate leaves activation as it was.
      case ShowCommand::Show:
      case ShowCommand::Restore:
        w->visible = true;
        w->minimised = false;
        ChangeActivation(true, false);
        break;
      case ShowCommand::ShowNoActivate:
        w->visible = true;
        w->minimised = false;
        break;
      case ShowCommand::Minimize:
        // A minimised window still counts as visible; Hide is the command that clears that flag.
        w->visible = true;
        w->minimised = true;
        ChangeActivation(false, false);
        break;
    }
  }

  void SetWindowPos(WindowId id, Layer layer, int32_t x, int32_t y, int32_t width, int32_t height,
                    uint32_t flags) override {
    Window* w = Find(id);
    if (w == nullptr) return;
    switch (layer) {
      case Layer::Keep:
        break;
      case Layer::TopMost:
        w->top_most = true;
        // TopMost and Bottom each clear the other's flag, so both are never set together.
        // NotTopMost leaves at_bottom alone.
        w->at_bottom = false;
        break;
      case Layer::NotTopMost:
        w->top_most = false;
        break;
      case Layer::Bottom:
        w->top_most = false;
        w->at_bottom = true;
        break;
    }
    if ((flags & kPosNoMove) == 0) {
      // The size is read before the rectangle is replaced, so a move keeps it: (0, 0, 640, 480)
      // moved to (100, 50) becomes (100, 50, 740, 530).
      const int32_t wd = w->rect.Width(), ht = w->rect.Height();
      w->rect = Rect{x, y, x + wd, y + ht};
    }
    if ((flags & kPosNoSize) == 0) {
      // The size is applied after the move because it is measured from the new corner: 800 x 600
      // at (100, 50) gives (100, 50, 900, 650).
      w->rect.right = w->rect.left + std::max(0, width);
      w->rect.bottom = w->rect.top + std::max(0, height);
    }
    if ((flags & kPosShow) != 0) w->visible = true;
    // Hide is tested last and wins when both flags are given.
    if ((flags & kPosHide) != 0) w->visible = false;
  }

  Rect GetWindowRect(WindowId id) override {
    const Window* w = Find(id);
    return w != nullptr ? w->rect : Rect{};
  }


  void CloseImeWindow(WindowId id) override {
    if (Window* w = Find(id)) ++w->ime_closes;
  }

  void GetScreenSize(int32_t* width, int32_t* height) override {
    *width = screen_width_;
    *height = screen_height_;
  }

  Rect GetWorkArea() override { return work_area_; }
  FrameMetrics GetFrameMetrics() override { return metrics_; }

  bool GetDisplayMode(int index, int* width, int* height) override {
    // The outputs are written only on success. After SetModes with an empty list even index 0
    // fails.
    if (index < 0 || static_cast<size_t>(index) >= modes_.size()) return false;
    *width = modes_[static_cast<size_t>(index)].first;
    *height = modes_[static_cast<size_t>(index)].second;
    return true;
  }

  Point GetCursorPos() override { return cursor_; }

  void ClipCursor(const Rect* rect) override {
    // The clip is only recorded; SetCursor does not hold the cursor inside it.
    clipped_ = rect != nullptr;
    clip_ = rect != nullptr ? *rect : Rect{};
  }

  // An unknown id releases the current capture instead of keeping it.
  void SetCapture(WindowId id) override { capture_ = Find(id) != nullptr ? id : 0; }
  void ReleaseCapture() override { capture_ = 0; }

  void ShowCursor(bool show) override {
    cursor_shown_ = show;
    ++(show ? cursor_shows_ : cursor_hides_);
  }

  void KeepDisplayAwake() override { ++keep_awake_; }

  bool PeekEvent(Event* event) override {
    if (posted_.empty() && idle_) {
      // The hook is called through a copy because it may replace the hook or reset the backend,
      // which would destroy the function while it runs. It runs once per call, and an event it
      // queues can be returned by this same call.
      const std::function<void()> hook = idle_;
      hook();
    }
    return TakePosted(event);
  }

private:
  void Removed(WindowId id) override {
    // Without this, capture_ would go on naming a window that is gone.
    if (capture_ == id) capture_ = 0;
  }

  void OpenSystemMenu(WindowId id) override { ++Find(id)->system_menu_opens; }

  // A caption or a sizing frame gives the window a frame on every side; a
  // caption adds its bar above the client area.
  Point ClientOrigin(const Window& w) const override {
    Point p{w.rect.left, w.rect.top};
    // Caption and sizing frame together still add one frame. By default a captioned window at
    // (100, 100) has its client origin at (104, 127).
    if ((w.style & (kStyleCaption | kStyleSizeFrame)) != 0) {
      p.x += metrics_.frame_x;
      p.y += metrics_.frame_y;
    }
    if ((w.style & kStyleCaption) != 0) p.y += metrics_.caption;
    return p;
  }

  Rect ClientOf(const Window& w) const override {
    int32_t dx = 0, dy = 0;
    if ((w.style & (kStyleCaption | kStyleSizeFrame)) != 0) {
      dx = 2 * metrics_.frame_x;
      dy = 2 * metrics_.frame_y;
    }
    if ((w.style & kStyleCaption) != 0) dy += metrics_.caption;
    // Must subtract the same borders that ClientOrigin adds. By default a captioned 200 x 150
    // window has a 192 x 119 client area; one only 20 high would come to -11 and is held at 0.
    return Rect{0, 0, std::max(0, w.rect.Width() - dx), std::max(0, w.rect.Height() - dy)};
  }

  WindowId next_id_ = 1;
  int32_t screen_width_ = 0, screen_height_ = 0;
  Rect work_area_;
  FrameMetrics metrics_;
  std::vector<std::pair<int, int>> modes_;
  Point cursor_;
  bool clipped_ = false;
  Rect clip_;
  WindowId capture_ = 0;
  bool app_active_ = false;
  std::function<void()> idle_;
  bool cursor_shown_ = true;
  int32_t cursor_shows_ = 0, cursor_hides_ = 0;
  int32_t keep_awake_ = 0;
};

// Built on first use and shared by the service calls and the test controls, so its state carries
// over from one test to the next until HeadlessReset.
Headless& TheHeadless() {
  static Headless headless;
  return headless;
}

}  // namespace

Backend& HeadlessBackend() { return TheHeadless(); }

void SetHeadlessDisplayModes(const std::vector<std::pair<int, int>>& modes) { TheHeadless().SetModes(modes); }
void HeadlessReset() { TheHeadless().Reset(); }
void HeadlessSetCursorPos(Point point) { TheHeadless().SetCursor(point); }
void HeadlessQueueEvent(const Event& event) { TheHeadless().Queue(event); }
void HeadlessSetFocus(bool active, bool by_click) { TheHeadless().ChangeActivation(active, by_click); }
void HeadlessSetIdleHook(std::function<void()> hook) { TheHeadless().SetIdleHook(std::move(hook)); }
HeadlessWindowState HeadlessWindow(WindowId window) { return TheHeadless().StateOf(window); }
HeadlessCursorState HeadlessCursor() { return TheHeadless().Cursor(); }
int32_t HeadlessKeepAwakeCount() { return TheHeadless().KeepAwakeCount(); }

}  // namespace platform::window
