#include "shell/shell_host.h"

#include <string>

#include "core/save/save_util.h"
#include "graphics/device/graphics_host.h"
#include "input/input_mgr.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/game.h"
#include "shell/global.h"
#include "shell/run_options.h"
#include "shell/system_data.h"

namespace {

class ShellHost final : public GraphicsHost {
public:
  int32_t GetScreenWidth() override { return ::GetScreenWidth(); }
  int32_t GetScreenHeight() override { return ::GetScreenHeight(); }
  void SetScreenWidth(int32_t width) override { ::SetScreenWidth(width); }
  void SetScreenHeight(int32_t height) override { ::SetScreenHeight(height); }
  int32_t GetWindowWidth() override { return ::GetWindowWidth(); }
  int32_t GetWindowHeight() override { return ::GetWindowHeight(); }
  void SetWindowWidth(int32_t width) override { ::SetWindowWidth(width); }
  void SetWindowHeight(int32_t height) override { ::SetWindowHeight(height); }
  void UpdateViewport() override { ::UpdateViewport(); }
  int32_t GetViewportWidth() override { return ::GetViewportWidth(); }
  int32_t GetViewportHeight() override { return ::GetViewportHeight(); }
  bool GetViewportOrigin(int32_t* x, int32_t* y) override { return GetViewportOffset(x, y); }
  int32_t GetBackBufferWidth() override { return ::GetBackBufferWidth(); }
  int32_t GetBackBufferHeight() override { return ::GetBackBufferHeight(); }
  void SetBackBufferWidth(int32_t width) override { ::SetBackBufferWidth(width); }
  void SetBackBufferHeight(int32_t height) override { ::SetBackBufferHeight(height); }
  bool GetDesktopMaxSize(int32_t* width, int32_t* height) override { return ::GetDesktopMaxSize(width, height); }
  bool IsPixelCoordMode() override { return ::IsPixelCoordMode(); }
  void SetPixelCoordMode(bool on) override {
    if (CGLOBAL* global = GetGlobalObject()) global->pixel_coord = on ? 1 : 0;
  }
  void ScalePoint(float* x, float* y) override { ::ScalePoint(x, y); }

  uint8_t GetSettingByte(uint32_t offset) override {
    return offset < kSystemDataBytes ? GetSystemData().UByte(offset) : 0;
  }

  float GetFrameStep() override { return static_cast<float>(::GetFrameStep()); }
  void SetMeasuredFrameRate(float rate) override { ::SetMeasuredFrameRate(rate); }
  void SetMeasuredFrameTime(int64_t micro) override {
    ::SetMeasuredFrameTime(micro > 0 ? static_cast<uint64_t>(micro) : 0);
  }

  // The scene render targets live as long as the game object.
  bool HasSceneTargets() override { return GetGame() != nullptr; }
  void RecreateSceneTargets(int32_t) override {
    if (CGame* game = GetGame()) game->RecreateSceneTargets();
  }
  void ResetInputOnFocus() override { ::ResetInputOnFocus(); }

  void PauseMovie(int32_t pause) override {
    if (CGLOBAL* global = GetGlobalObject()) global->SetMoviePaused(pause);
  }

  void WriteSmemory() override {
    if (CGLOBAL* global = GetGlobalObject()) ::WriteSmemory(global->paths);
  }

  // The shaders load during the graphics start-up, before the run sets the
  // base folder: they come from the folder the run was given, else from
  // the executable's.
  const char* GetProgramFolder() override {
    const std::string& given = GetRunOptions().data_folder;
    return given.empty() ? GraphicsHost::GetProgramFolder() : given.c_str();
  }

  // The texture loads join their names with the global object's folders;
  // before it exists (and after it is gone) the folders are empty.
  EnginePaths& GetEnginePaths() override {
    if (CGLOBAL* global = GetGlobalObject()) return global->paths;
    static EnginePaths none{};
    return none;
  }
};

}  // namespace

GraphicsHost& ShellGraphicsHost() {
  static ShellHost host;
  return host;
}
