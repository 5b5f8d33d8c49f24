/*
 * Holds the one host pointer through which input code reaches the program, starting at a built-in
 * host with neutral answers, so callers need no null check.
 */
#include "input/input_host.h"

namespace {

class NoHost final : public InputHost {
public:
  uint8_t GetSettingByte(uint32_t) override { return 0; }
  void SetSettingByte(uint32_t, uint8_t) override {}
  float GetFrameStep() override { return 1.0f; }
  float GetFrameRatio() override { return 1.0f; }
  int32_t GetScreenWidth() override { return 0; }
  int32_t GetScreenHeight() override { return 0; }
  int32_t GetWindowWidth() override { return 0; }
  int32_t GetWindowHeight() override { return 0; }
  void GetViewportOrigin(int32_t* x, int32_t* y) override { *x = *y = 0; }
  const ButtonAssign* GetButtonAssignRecord() override { return nullptr; }
  TouchGesture* GetTouchGesture() override { return nullptr; }
  void UnlockAchievement(int32_t) override {}
};

NoHost g_no_host;
InputHost* g_host = &g_no_host;

}  // namespace

// The pointer is borrowed and never deleted here, so a host must stay alive until it is replaced.
void SetInputHost(InputHost* host) { g_host = host != nullptr ? host : &g_no_host; }

InputHost& GetInputHost() { return *g_host; }
