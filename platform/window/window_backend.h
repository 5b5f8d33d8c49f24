// What a window backend implements; window.cpp forwards the service's calls
// to the backend chosen for the run.
#pragma once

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

Backend& HeadlessBackend();

}  // namespace platform::window
