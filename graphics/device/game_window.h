// The program's one window: the kernel object that takes the window's
// events, the activation and mouse-capture state, the deferred mode switch
// and the cursor helpers. Everything here runs on the main thread.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

struct GraphicSystem;

class CKernel {
public:
  virtual ~CKernel() = default;
  // Gives every event to the system's default handling.
  virtual intptr_t WndProc(platform::window::WindowId window, const platform::window::Event& event);
};

class CWindow : public CKernel {
public:
  CWindow();

  intptr_t WndProc(platform::window::WindowId window, const platform::window::Event& event) override;

  // Makes the window for the graphics system: style by the window mode,
  // client area of the configured size, placed by the mode. It stays hidden.
  void Create(GraphicSystem* graphics, const char* title);
  void Destroy();
  // Centres the window without resizing it or changing its layer: on the
  // whole screen when the flag is set, else within the work area.
  void CenterWindow(int32_t whole_screen);

  platform::window::WindowId handle;
  int32_t active;               // last activation state the system reported
  uint32_t click_activate_ms;   // multimedia-clock time of the last activation by a click
  char title[100];
  char class_name[100];
  int32_t wheel;                // sum of all wheel deltas; readers take differences
  uint32_t capture_bits;        // bit 0 left button held, bit 1 right
  GraphicSystem* graphics;

private:
  void OnActivateApp(int32_t now_active);
};

// The one window object of the program.
CWindow& GameWindow();

// The window procedure of the game window: keeps the kernel in the window's
// user word and hands the event to the kernel.
intptr_t StaticWndProc(platform::window::WindowId window, const platform::window::Event& event);

// Bits of the pending mode code.
constexpr int32_t kModeWindowSize = 1;
constexpr int32_t kModeWindowMode = 2;
constexpr int32_t kModeMultisample = 4;

// Replaces the pending mode code; the next message pump carries it out.
void RequestModeChange(int32_t code);
int32_t GetPendingModeCode();
// The last mouse position, scaled to render pixels.
void GetMousePosition(int32_t* x, int32_t* y);
// Clears the program-wide values kept beside the window (tests start afresh).
void ResetWindowValues();

// With the clip-cursor setting on: confines the cursor to the client area,
// or frees it when the flag is clear.
void ClipCursorToClient(int32_t on);
// Whether mouse buttons count: always with the clip-cursor setting or in full
// screen, else while the cursor is inside the client area.
bool IsCursorInClient();
bool IsWindowActiveForPause();
bool IsWindowedAndInactive();
