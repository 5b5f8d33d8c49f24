// The end of a displayed frame: the present, the frame slot, the swap of the
// screen targets and the measured frame time.
#include "core/sys/time.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"

namespace {

constexpr int32_t kPresentState = 37;
// A frame longer than this counts as this long.
constexpr int64_t kLongestFrameMicro = 200000;

}  // namespace

int32_t GraphicSystem::EndFrame(int32_t) {
  if (quit != 0) return 0;
  GraphicsHost& host = GetGraphicsHost();
  ++frame_counter;
  SetRenderState(kPresentState, back_index, prev_back_index);
  SubmitFrame();
  prev_back_index = back_index;
  back_index = (back_index + 1) % 2;
  ++display_frames;
  tick_clock += host.GetFrameStep();

  // Time the window spent in the system's move or size loop is not frame time.
  if (modal_stamp_us != 0) {
    last_frame_us += GetTimeMicro() - modal_stamp_us;
    modal_stamp_us = 0;
  }
  int64_t duration = static_cast<int64_t>(GetTimeMicro() - last_frame_us);
  if (duration > kLongestFrameMicro) duration = kLongestFrameMicro;
  host.SetMeasuredFrameRate(1000.0f / (static_cast<float>(duration) / 1000.0f));
  host.SetMeasuredFrameTime(duration);
  last_frame_us = GetTimeMicro();
  can_draw = 0;
  return 0;
}

void GraphicSystem::ExecutePresent() {
  {
    SemaGuard lock(device_sema);
    PresentScreenTarget();
    if (swap_chain != nullptr) swap_chain->Present(vsync != 0 ? 1 : 0, 0);
  }
  vram.FrameEnd();
  RetireFrameSlot();
  in_frame = 0;
}
