// The OpenGL 4.5 core context a gl device draws with, and where it shows its
// frames. Two kinds: SDL's, made on a hidden window of its own so that the
// device exists before the program's window (swap chains show on SDL
// windows, which the window service makes OpenGL-capable for this backend),
// and EGL's surfaceless one on Mesa, which needs no display at all (tests,
// runs without windows). Only platform/gpu includes this header.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/window.h"

namespace platform::gpu::gl {

class GlContext {
public:
  // A context of the kind the run's window backend suits; null when none can
  // be made, with the reason in `error`.
  static GlContext* Create(std::string* error);
  virtual ~GlContext() = default;

  // Makes the context current on this thread, drawing to its own surface.
  virtual void MakeCurrent() = 0;
  // Whether swap chains show on the window: false for a surfaceless context,
  // whose swap chains keep the image a window would show.
  virtual bool ShowsWindows() const = 0;
  // Makes the context current on the window, whose framebuffer 0 then is
  // the window's; its drawable size in pixels. False when the window cannot
  // take the context.
  virtual bool BindWindow(window::WindowId window, int* width, int* height) = 0;
  // Shows what framebuffer 0 holds on the window last bound.
  virtual void SwapWindow(window::WindowId window) = 0;
  // Sync interval 0 shows at once, above 0 waits for the display.
  virtual void SetSwapInterval(uint32_t interval) = 0;
  // The window's display mode: full screen at the window's size, or a
  // window again.
  virtual void SetFullscreen(window::WindowId window, bool fullscreen) = 0;
  // A new size for the window, or for the display mode while full screen.
  virtual void ResizeWindow(window::WindowId window, uint32_t width, uint32_t height) = 0;
};

}  // namespace platform::gpu::gl
