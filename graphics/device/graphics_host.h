// What the graphics layer needs of the program above it: the display values
// (window, viewport, render and back-buffer sizes, display modes), the
// settings bytes, the frame step, and the calls up into the game when the
// window changes. The program installs its host at start-up; until then a
// host with no sizes and no settings answers.
#pragma once

#include <cstdint>

struct EnginePaths;

// Offsets of the settings bytes the graphics layer reads.
constexpr uint32_t kSettingTexScale = 14;        // 1 halves file textures, 2 quarters them
constexpr uint32_t kSettingMultisample = 16;     // 1 -> 2 samples, 2 -> 4, 3 -> 8, else none
constexpr uint32_t kSettingWindowMode = 17;      // 0 windowed, 1 full screen, else borderless
constexpr uint32_t kSettingTextureFilter = 15;   // 0 point, 1 linear, 2 trilinear, 3 to 6 anisotropic x2 to x16
constexpr uint32_t kSettingPauseInactive = 34;   // non-zero: pause while the window is inactive
constexpr uint32_t kSettingClipCursor = 44;      // non-zero: keep the cursor inside the window

class GraphicsHost {
public:
  virtual ~GraphicsHost() = default;

  // Render size: the 16:9 area of the screen targets a frame is drawn into.
  virtual int32_t GetScreenWidth() = 0;
  virtual int32_t GetScreenHeight() = 0;
  virtual void SetScreenWidth(int32_t width) = 0;
  virtual void SetScreenHeight(int32_t height) = 0;
  // Configured client size of the window.
  virtual int32_t GetWindowWidth() = 0;
  virtual int32_t GetWindowHeight() = 0;
  virtual void SetWindowWidth(int32_t width) = 0;
  virtual void SetWindowHeight(int32_t height) = 0;
  // The 16:9 viewport derived from the window size.
  virtual void UpdateViewport() = 0;
  virtual int32_t GetViewportWidth() = 0;
  virtual int32_t GetViewportHeight() = 0;
  // False when the viewport fills the window; else true with its origin.
  virtual bool GetViewportOrigin(int32_t* x, int32_t* y) = 0;
  // Size of the screen targets (their power-of-two side).
  virtual int32_t GetBackBufferWidth() = 0;
  virtual int32_t GetBackBufferHeight() = 0;
  virtual void SetBackBufferWidth(int32_t width) = 0;
  virtual void SetBackBufferHeight(int32_t height) = 0;
  // The widest display mode of the primary display; false when there is none.
  virtual bool GetDesktopMaxSize(int32_t* width, int32_t* height) = 0;

  // 2D layout: whether positions are render pixels (pixel-coordinate mode),
  // and the scaling of a point from the layout in force (the 480-wide
  // virtual screen or the 960-wide high-resolution layout) to render pixels,
  // in place; pixel-coordinate mode leaves points as they are unless the
  // high-resolution layout is pushed.
  virtual bool IsPixelCoordMode() = 0;
  virtual void ScalePoint(float* x, float* y) = 0;

  // A byte of the settings file at the given offset.
  virtual uint8_t GetSettingByte(uint32_t offset) = 0;

  // The engine's folder settings: texture files are looked for in its
  // texture folder.
  virtual EnginePaths& GetEnginePaths() = 0;

  // The program's folder, which holds "pcshader/" (without a separator at
  // its end): the executable's folder unless the host names another.
  virtual const char* GetProgramFolder();

  // The per-tick step of 30-frames-per-second motion, and the measured
  // display rate and frame time that produce it.
  virtual float GetFrameStep() = 0;
  virtual void SetMeasuredFrameRate(float rate) = 0;
  virtual void SetMeasuredFrameTime(int64_t micro) = 0;

  // Whether the game's scene render targets exist (once its resources are loaded).
  virtual bool HasSceneTargets() = 0;
  // Releases the scene render targets and makes them again for the new
  // window size, window mode or multisample choice (the mode code's bits).
  virtual void RecreateSceneTargets(int32_t mode_code) = 0;
  // Resets the keyboard and mouse records when the window loses activation.
  virtual void ResetInputOnFocus() = 0;
  // Pauses (1) or resumes (0) the playing movie, if any.
  virtual void PauseMovie(int32_t pause) = 0;
  // Writes the memory snapshot file; called when the window is closed.
  virtual void WriteSmemory() = 0;
};

// Null restores the host that answers with zeros and does nothing.
void SetGraphicsHost(GraphicsHost* host);
GraphicsHost& GetGraphicsHost();
