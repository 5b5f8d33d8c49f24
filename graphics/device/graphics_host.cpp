/*
 * Keeps the one pointer through which the graphics layer reaches the program above it. The pointer
 * starts at a built-in fallback object and is swapped by the setter, so the getter can dereference
 * it without a null test.
 */
#include "graphics/device/graphics_host.h"

#include "core/file/paths.h"

namespace {

class NoHost final : public GraphicsHost {
public:
  // Without a program every folder is the current one.
  NoHost() {
    paths_.Init();
    paths_.SetTexDir(".");
    paths_.SetObjDir(".");
    paths_.SetAltDir(".");
    paths_.SetDataDir(".");
  }

  int32_t GetScreenWidth() override { return 0; }
  int32_t GetScreenHeight() override { return 0; }
  // Sizes written here are dropped: the getters still answer 0 afterwards.
  void SetScreenWidth(int32_t) override {}
  void SetScreenHeight(int32_t) override {}
  int32_t GetWindowWidth() override { return 0; }
  int32_t GetWindowHeight() override { return 0; }
  void SetWindowWidth(int32_t) override {}
  void SetWindowHeight(int32_t) override {}
  void UpdateViewport() override {}
  int32_t GetViewportWidth() override { return 0; }
  int32_t GetViewportHeight() override { return 0; }
  bool GetViewportOrigin(int32_t*, int32_t*) override { return false; }
  int32_t GetBackBufferWidth() override { return 0; }
  int32_t GetBackBufferHeight() override { return 0; }
  void SetBackBufferWidth(int32_t) override {}
  void SetBackBufferHeight(int32_t) override {}
  // False leaves both outputs unwritten, so the caller must test the result before reading them.
  bool GetDesktopMaxSize(int32_t*, int32_t*) override { return false; }
  // No layout to scale from: points are taken as pixels.
  bool IsPixelCoordMode() override { return true; }
  void ScalePoint(float*, float*) override {}
  // Zero for every offset means windowed, no multisampling, point filtering and full-size file
  // textures.
  uint8_t GetSettingByte(uint32_t) override { return 0; }
  EnginePaths& GetEnginePaths() override { return paths_; }
  float GetFrameStep() override { return 1.0f; }
  void SetMeasuredFrameRate(float) override {}
  void SetMeasuredFrameTime(int64_t) override {}
  bool HasSceneTargets() override { return false; }
  void RecreateSceneTargets(int32_t) override {}
  void ResetInputOnFocus() override {}
  void PauseMovie(int32_t) override {}
  void WriteSmemory() override {}

private:
  EnginePaths paths_{};
};

NoHost g_no_host;
// Not owned: an installed host is never deleted here and must outlive its use.
GraphicsHost* g_host = &g_no_host;

}  // namespace

const char* GraphicsHost::GetProgramFolder() {
  // One buffer shared by all calls and refilled by each; callers must not free it.
  static char folder[kPathChars];
  GetModuleDir(folder, sizeof(folder));
  return folder;
}

void SetGraphicsHost(GraphicsHost* host) { g_host = host != nullptr ? host : &g_no_host; }

GraphicsHost& GetGraphicsHost() { return *g_host; }
