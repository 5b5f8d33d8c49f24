// The end of a displayed frame: the screen cross-fade, the present with its
// pacing, the frame slot, the swap of the screen targets and the measured
// frame time.
#include "core/sys/time.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/os.h"

namespace {

constexpr int32_t kPresentState = 37;
// A frame longer than this counts as this long.
constexpr int64_t kLongestFrameMicro = 200000;
// One 1/120-second step of the frame-rate code, in microseconds; two of
// every three steps are one microsecond longer, so that three make 25,004.
constexpr uint64_t kPaceStepMicro = 8334;
constexpr uint32_t kPacePhases = 3;
// The wait gives up on a target this many steps (two frames at 120 per
// second) or more ahead of the clock, as after the clock went back.
constexpr uint64_t kPaceGiveUpMicro = 16668;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr const char* kCrossfadeName = "_xfade";

}  // namespace

int32_t GraphicSystem::EndFrame(int32_t) {
  if (quit != 0) return 0;
  GraphicsHost& host = GetGraphicsHost();
  ++frame_counter;

  if (crossfade_remaining != 0.0f && crossfade_total != 0.0f && crossfade_texture >= 0) {
    SetRenderState(24, 0, 0);
    if (crossfade_capture != 0) {
      // The frame just drawn goes into the texture; the fade starts next frame.
      CaptureScreen(crossfade_texture, nullptr);
      crossfade_capture = 0;
    } else {
      const int32_t alpha_ref = render_states.value1[2] != 0 ? render_states.value2[2] : 0;
      SetRenderState(7, 0, 0);
      SetRenderState(2, 0, 0);
      const float width = static_cast<float>(host.GetScreenWidth());
      const float height = static_cast<float>(host.GetScreenHeight());
      const int32_t tex_width = tex_mgr != nullptr ? tex_mgr->GetWidth(crossfade_texture) : 0;
      const int32_t tex_height = tex_mgr != nullptr ? tex_mgr->GetHeight(crossfade_texture) : 0;
      if (tex_mgr != nullptr && tex_width > 0 && tex_height > 0)
        tex_mgr->DrawSpriteSnapped(crossfade_texture, 0.0f, 0.0f, width, height, 0.0f, 0.0f,
                                   width / static_cast<float>(tex_width), height / static_cast<float>(tex_height),
                                   0.0f, crossfade_remaining / crossfade_total, 0.0f, kWhite);
      SetRenderState(2, 1, alpha_ref);
      SetRenderState(7, -1, 0);
      SetRenderState(29, 0, 0);
      SetRenderState(33, 0, 0);
      crossfade_remaining -= host.GetFrameStep();
      if (crossfade_remaining <= 0.0f) {
        crossfade_remaining = 0.0f;
        DeferTextureRelease(crossfade_texture);
        crossfade_texture = -1;
      }
    }
  }

  SetRenderState(kPresentState, back_index, prev_back_index);
  SubmitFrame();
  prev_back_index = back_index;
  back_index = (back_index + 1) % 2;
  ++display_frames;
  AnimationClock += host.GetFrameStep();

  // Time the window spent in the system's move or size loop is not frame time.
  if (modal_stamp_us != 0) {
    last_frame_us += GetTimeMicro() - modal_stamp_us;
    modal_stamp_us = 0;
  }
  // A clock that went back gives no time rather than a negative one, and a
  // frame of no time keeps the rate measured before.
  int64_t duration = static_cast<int64_t>(GetTimeMicro()) - static_cast<int64_t>(last_frame_us);
  if (duration > kLongestFrameMicro) duration = kLongestFrameMicro;
  if (duration < 0) duration = 0;
  if (duration > 0) host.SetMeasuredFrameRate(1000.0f / (static_cast<float>(duration) / 1000.0f));
  host.SetMeasuredFrameTime(duration);
  last_frame_us = GetTimeMicro();
  can_draw = 0;
  return 0;
}

void GraphicSystem::PacePresent() {
  if (frame_rate_code == 0) return;
  if (pace_started == 0) {
    pace_last_us = GetTimeMicro();
    pace_started = 1;
  }
  const uint64_t code = static_cast<uint64_t>(frame_rate_code);
  const uint64_t target = pace_last_us + (kPaceStepMicro + (pace_phase != 0 ? 1 : 0)) * code;
  pace_phase = static_cast<uint8_t>((pace_phase + 1) % kPacePhases);
  const uint64_t give_up = kPaceGiveUpMicro * code;
  uint64_t read = pace_last_us;
  while (read < target && target - read < give_up) {
    read = GetTimeMicro();
    if (read >= target || target - read >= give_up) break;
    platform::YieldUntil(target);
  }
  pace_last_us = GetTimeMicro();
}

void GraphicSystem::ExecutePresent() {
  {
    SemaGuard lock(device_sema);
    PresentScreenTarget();
    PacePresent();
    if (swap_chain != nullptr) swap_chain->Present(vsync != 0 ? 1 : 0, 0);
  }
  vram.FrameEnd();
  RetireFrameSlot();
  in_frame = 0;
}

int32_t GraphicSystem::ScreenCrossfadeStart(int32_t frames) {
  crossfade_remaining = crossfade_total = static_cast<float>(frames);
  if (crossfade_texture < 0) crossfade_texture = CreateScreenTexture(kCrossfadeName);
  crossfade_capture = 1;
  return 0;
}

int32_t GraphicSystem::CreateScreenTexture(const char* name) {
  if (tex_mgr == nullptr) return -1;
  GraphicsHost& host = GetGraphicsHost();
  return tex_mgr->Create(name, host.GetBackBufferWidth(), host.GetBackBufferHeight(), nullptr, nullptr,
                         kFormatScreenCopy, 0);
}

void GraphicSystem::CaptureScreen(int32_t slot, const int32_t* source) {
  if (slot < 0) return;
  const int32_t cue = current_cue;
  const bool reopen = cue_state[cue] == 2;
  if (reopen) {
    SetRenderState(cue == 0 ? 27 : 28, 0, 0);
    SetRenderState(cue == 0 ? 24 : 25, 0, 0);
  }
  if (auto* p = static_cast<CueCopy*>(CueCommand(kCueCopy, sizeof(CueCopy)))) {
    p->destination = slot;
    p->source = source;
    p->current_frame = 1;
    p->back_index = static_cast<uint8_t>(back_index);
  }
  // The copy runs before this returns, unless a cue is open: then it waits
  // in that cue until the cue is closed.
  if (reopen) SetRenderState(cue == 0 ? 29 : 26, 0, 0);
  else if (cue_state[0] != 1 && cue_state[1] != 1) CloseCue(current_cue);
}
