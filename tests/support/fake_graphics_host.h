// A graphics host that keeps the display values as the program does, holds
// its own settings bytes and folder settings, and records the calls up into
// the game; tests, fuzz harnesses and benchmarks install it.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file/paths.h"
#include "graphics/device/graphics_host.h"
#include "platform/window/window.h"

class FakeGraphicsHost : public GraphicsHost {
public:
  // Window size, its 16:9 viewport and the render size, as the program sets them.
  void ApplyWindowSize(int32_t width, int32_t height) {
    window_w = width;
    window_h = height;
    UpdateViewport();
    SetScreenWidth(viewport_w);
    SetScreenHeight(viewport_h);
  }

  int32_t GetScreenWidth() override { return screen_w; }
  int32_t GetScreenHeight() override { return screen_h; }
  void SetScreenWidth(int32_t width) override { screen_w = width; }
  void SetScreenHeight(int32_t height) override { screen_h = height; }
  int32_t GetWindowWidth() override { return window_w; }
  int32_t GetWindowHeight() override { return window_h; }
  void SetWindowWidth(int32_t width) override { window_w = width; }
  void SetWindowHeight(int32_t height) override { window_h = height; }
  void UpdateViewport() override {
    const int32_t h16x9 = window_w * 9 / 16;
    viewport_w = window_w;
    if (h16x9 <= window_h) {
      viewport_x = 0;
      viewport_y = (window_h - h16x9) / 2;
      viewport_h = h16x9;
    } else {
      viewport_x = viewport_y = 0;
      viewport_h = window_h;
    }
  }
  int32_t GetViewportWidth() override { return viewport_w; }
  int32_t GetViewportHeight() override { return viewport_h; }
  bool GetViewportOrigin(int32_t* x, int32_t* y) override {
    if (viewport_w == window_w && viewport_h == window_h) return false;
    *x = viewport_x;
    *y = viewport_y;
    return true;
  }
  int32_t GetBackBufferWidth() override { return back_w; }
  int32_t GetBackBufferHeight() override { return back_h; }
  void SetBackBufferWidth(int32_t width) override { back_w = width; }
  void SetBackBufferHeight(int32_t height) override { back_h = height; }
  bool GetDesktopMaxSize(int32_t* width, int32_t* height) override {
    int best_w = 0, best_h = 0, w = 0, h = 0;
    for (int i = 0; platform::window::GetDisplayMode(i, &w, &h); ++i) {
      if (w > best_w) {
        best_w = w;
        best_h = h;
      }
    }
    if (best_w < 1 || best_h < 1) return false;
    *width = best_w;
    *height = best_h;
    return true;
  }
  bool IsPixelCoordMode() override { return pixel_coord; }
  // As the program scales: x by render width / 480 (960 in the
  // high-resolution layout), y by the 16:9 width of the render height / 480
  // (960).
  void ScalePoint(float* x, float* y) override {
    const float wide = static_cast<float>(screen_h) / 0.5625f;
    if (hi_res) {
      *x *= static_cast<float>(screen_w) / 960.0f;
      *y *= wide / 960.0f;
      return;
    }
    if (pixel_coord) return;
    *x *= static_cast<float>(screen_w) / 480.0f;
    *y *= std::nearbyint(wide) / 480.0f;
  }
  uint8_t GetSettingByte(uint32_t offset) override { return offset < sizeof(settings) ? settings[offset] : 0; }
  const char* GetProgramFolder() override {
    return program_folder.empty() ? GraphicsHost::GetProgramFolder() : program_folder.c_str();
  }
  EnginePaths& GetEnginePaths() override { return paths; }
  float GetFrameStep() override { return frame_step; }
  void SetMeasuredFrameRate(float rate) override { measured_rate = rate; }
  void SetMeasuredFrameTime(int64_t micro) override { measured_time = micro; }
  bool HasSceneTargets() override { return scene_targets; }
  void RecreateSceneTargets(int32_t code) override { recreated.push_back(code); }
  void ResetInputOnFocus() override { ++input_resets; }
  void PauseMovie(int32_t pause) override { movie_pauses.push_back(pause); }
  void WriteSmemory() override { ++smemory_writes; }

  int32_t window_w = 0, window_h = 0;
  int32_t viewport_x = 0, viewport_y = 0, viewport_w = 0, viewport_h = 0;
  int32_t screen_w = 0, screen_h = 0;
  int32_t back_w = 0, back_h = 0;
  bool pixel_coord = false;  // 2D positions are render pixels
  bool hi_res = false;       // the 960 x 540 layout is pushed
  uint8_t settings[972] = {};
  std::string program_folder;  // empty: the executable's folder
  EnginePaths paths{};
  float frame_step = 1.0f;
  float measured_rate = 0.0f;
  int64_t measured_time = 0;
  bool scene_targets = false;
  std::vector<int32_t> recreated;
  int input_resets = 0;
  std::vector<int32_t> movie_pauses;
  int smemory_writes = 0;
};
