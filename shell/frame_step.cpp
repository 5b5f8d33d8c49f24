/*
 * Runs the game one frame at a time and supplies the time scale that movement and timers use.
 * FrameStep pumps messages, draws what the previous update left, runs one or more update ticks,
 * ends the frame and then does the work put off until after it; a playing movie takes a shorter
 * path. The scale is counted in thirtieths of a second and comes from g_frame, which holds the
 * rate chosen in the settings apart from the measured rate and time. FrameStep and CloseScene
 * share scene_open, which tells whether a drawing pass still has to be closed.
 */
#include "shell/frame_step.h"

#include "core/save/save_dialog.h"
#include "core/save/save_slot.h"
#include "effect/efx_library.h"
#include "effect/ripple.h"
#include "effect/scene_fade.h"
#include "render/scene_fade_draw.h"
#include "graphics/cue/command_cue.h"
#include "graphics/device/game_window.h"
#include "graphics/device/graphic_system.h"
#include "input/input_mgr.h"
#include "platform/achievements/achievements.h"
#include "platform/crt.h"
#include "platform/window/window.h"
#include "game/records/achieve.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "game/scene/render_states.h"
#include "shell/system_data.h"

namespace {

// Process-wide, as the frame step and its helpers share them.
struct FrameValues {
  // It is 0, so unlimited, until DecodeFrameRate has run.
  uint32_t frame_rate = 0;  // frames per second, 0 for unlimited
  float measured_rate = 0.0f;
  uint64_t measured_time = 0;
  float keep_awake = 0.0f;
  uint8_t cursor_shown = 0;
  uint8_t quit_request = 0;
};

FrameValues g_frame;

constexpr float kKeepAwakeSeconds = 30.0f;
constexpr int32_t kTurboTicks = 32;
constexpr int8_t kDoubleHold = 45;
constexpr int8_t kQuadrupleHold = 90;
constexpr int32_t kSettleLimit = 3;
constexpr uint32_t kDrawMaskKept = kDrawCue1Closed;

// Render states the frame drives.
enum : int32_t {
  kStateAlphaTest = 2,
  kStateOpenScene = 24,
  kStateEndScene = 29,
  kStateSceneClosed = 33,
};
constexpr int32_t kAlphaReference = 15;

}  // namespace

// ---- frame rate ----------------------------------------------------------------

void DecodeFrameRate() {
  switch (GetSystemData().Byte(kSysFrameRate)) {
    case 1: g_frame.frame_rate = 60; break;
    case 2: g_frame.frame_rate = 120; break;
    case 3: g_frame.frame_rate = 0; break;
    // A stored byte of 0, or one above 3, falls back to 30 frames per second.
    default: g_frame.frame_rate = 30; break;
  }
}

bool IsFrameRateUnlimited() { return g_frame.frame_rate == 0; }
bool IsFrameRate120() { return g_frame.frame_rate == 120; }
bool IsFrameRate60() { return g_frame.frame_rate == 60; }
bool IsFrameRate30() { return g_frame.frame_rate == 30; }

int32_t FrameRateCode() {
  switch (g_frame.frame_rate) {
    case 0: return 0;
    case 120: return 1;
    case 60: return 2;
    // Covers 30 and any rate without a case of its own.
    default: return 4;
  }
}

void ApplyFrameRateCode() {
  // With no global object nothing is stored, so the call has an effect only once that object
  // exists.
  if (CGLOBAL* global = GetGlobalObject()) global->kernel.frame_rate_code = FrameRateCode();
}

int32_t ApplySysFlag18() {
  // Any nonzero setting becomes 1, and the value is returned even when there is no global object
  // to store it in.
  const int32_t vsync = GetSystemData().Byte(kSysVSync) != 0 ? 1 : 0;
  if (CGLOBAL* global = GetGlobalObject()) global->kernel.vsync = vsync;
  return vsync;
}

void SetMeasuredFrameRate(float rate) { g_frame.measured_rate = rate; }
void SetMeasuredFrameTime(uint64_t micro) { g_frame.measured_time = micro; }

// The share of a 30 Hz step that one tick covers: 1.0 at 30 frames per second, 0.5 at 60, 0.25 at
// 120. It is capped at 1.0, so a slower frame does not make a larger step, and a rate of 0 never
// reaches the division.
double GetFrameStep() {
  return g_frame.measured_rate <= 30.0f ? 1.0 : 30.0 / static_cast<double>(g_frame.measured_rate);
}

// The inverse of GetFrameStep: 2.0 at 60 frames per second, with the same floor of 1.0 at 30 or
// below.
double GetFrameRatio() {
  return g_frame.measured_rate <= 30.0f ? 1.0 : static_cast<double>(g_frame.measured_rate) / 30.0;
}

// Uses the time of the frame rather than the rate: 16667 microseconds give about 0.5. Unlike
// GetFrameStep it can exceed 1.0 on a long frame, except at the chosen rate of 30, where it is
// fixed.
double GetFrameStepMeasured() {
  if (g_frame.frame_rate == 30) return 1.0;
  return 30.0 * static_cast<double>(g_frame.measured_time) / 1000000.0;
}

float StepScale(float v, float factor) {
  return static_cast<float>(v + (factor - 1.0f) * v * GetFrameStep());
}

// keep is the share of the distance left after a full step. From 0 towards 100 with keep = 0.8, a
// full step moves 20 and a half step moves 10.
float StepTowards(float current, float keep, float target) {
  return static_cast<float>(current + GetFrameStep() * (target - current) * (1.0f - keep));
}

int32_t EndFrameAndDrawRandom(GraphicSystem& kernel) {
  const int32_t result = kernel.EndFrame(0);
  // The number is thrown away, but drawing it advances the generator once per frame; removing the
  // call would shift later random values.
  crt::rand();
  return result;
}

void SetQuitRequest(uint8_t quit) { g_frame.quit_request = quit; }
uint8_t GetQuitRequest() { return g_frame.quit_request; }

void UpdateCursorVisibility() {
  if (GetSystemData().Byte(kSysHideCursor) == 0) return;
  const uint8_t visible = IsCursorVisible() ? 1 : 0;
  // The platform is called only when the visibility differs from the last one applied.
  if (visible == g_frame.cursor_shown) return;
  platform::window::ShowCursor(visible != 0);
  g_frame.cursor_shown = visible;
}

void AdvanceTimeAccumulators(TimeAccumulators& time) {
  const float step = static_cast<float>(GetFrameStep());
  time.GameTicks += step;
  ++time.tick_count;
  time.measured += GetFrameStepMeasured();
  time.measured_pulse = 0;
  // Subtracting 1 instead of clearing carries the fraction over, so no time is lost between
  // pulses.
  if (time.measured >= 1.0) {
    time.measured -= 1.0;
    time.measured_pulse = 1;
  }
  auto pulse = [step](float& acc, uint32_t* count) {
    acc += step;
    if (acc < 1.0f) return false;
    // One subtraction is enough because GetFrameStep is at most 1. At a step of 0.5 an accumulator
    // starting from 0 fires on every second tick.
    acc -= 1.0f;
    if (count != nullptr) ++*count;
    return true;
  };
  time.WholeTickFlag = pulse(time.pulse_a, &time.WholeTickCount) ? 1 : 0;
  time.flag_b = pulse(time.pulse_b, &time.count_b) ? 1 : 0;
  time.flag_c = pulse(time.pulse_c, nullptr) ? 1.0f : 0.0f;
  time.flag_d = pulse(time.pulse_d, nullptr) ? 1.0f : 0.0f;
}

void ResetFrameStepValues() {
  const uint32_t rate = g_frame.frame_rate;
  g_frame = FrameValues{};
  // The chosen rate is put back because clearing it to 0 would mean unlimited.
  g_frame.frame_rate = rate;
}

// ---- the frame -------------------------------------------------------------------

int32_t CGLOBAL::PumpFrameMessages() { return kernel.PumpMessages(); }

// Ends the scene pass: a pass still open is marked closed and opened again,
// then the pass ends; the scene stays marked open until it is closed.
void CGLOBAL::CloseScene() {
  if (scene_open != 0) {
    kernel.SetRenderState(kStateSceneClosed, 0, 0);
    kernel.SetRenderState(kStateOpenScene, 0, 0);
  }
  kernel.SetRenderState(kStateEndScene, 0, 0);
  // Leaves the final close to FrameStep, which tests this flag before it sets kStateSceneClosed.
  scene_open = 1;
}

// Returns false when the run should end: on a quit request, when the message pump returns 0, or
// when the kernel has quit by the end of the frame. In the last case the work after the frame is
// skipped.
bool CGLOBAL::FrameStep() {
  if (GetQuitRequest() != 0 || kernel.quit != 0) return false;
  if (PumpFrameMessages() == 0) return false;
  pixel_coord = 0;
  int32_t ticks = 1;
  game->FlushAchievementQueue();

  GameMain* scene_object = game->gameMain;
  if (scene_object != nullptr) {
    // A movie or an open window cancels fast-forward, so the frame falls back to one tick even
    // while the buttons are held.
    if (movie != nullptr || scene_object->window != nullptr) {
      scene_object->ffHold = 0;
      scene_object->ffTurbo = 0;
    }
    // Every fast-forward bit must be set. A hold of 45 to 89 then gives 2 ticks and 90 or more
    // gives 4, which is why the larger limit is tested first; turbo overrides both with 32.
    if ((game->EventStateBits & kFastForwardBits) == kFastForwardBits) {
      if (scene_object->ffTurbo != 0) {
        ticks = kTurboTicks;
      } else if (scene_object->ffHold >= kQuadrupleHold) {
        ticks = 4;
      } else if (scene_object->ffHold >= kDoubleHold) {
        ticks = 2;
      }
    } else {
      scene_object->ffHold = 0;
    }
  }
  UpdateCursorVisibility();

  // A playing movie owns the frame: no scene callback runs.
  if (movie != nullptr) {
    // This branch returns on its own, so the tick loop below, with its time accumulators and input
    // polling, does not run during a movie.
    kernel.SetRenderState(kStateOpenScene, 0, 0);
    kernel.SetRenderState(kStateAlphaTest, 1, kAlphaReference);
    DrawMovieFrame(ticks);
    SceneFadeDraw(&game->sceneFade);
    CloseScene();
    UpdateMovieSkip(ticks);
    game->bgm.UpdateBGM();
    StepFade(&game->sceneFade);
    game->soundTable.UpdateSE();
    game->ProcessTexRequests();
    if (scene_open != 0) kernel.SetRenderState(kStateSceneClosed, 0, 0);
    scene_open = 0;
    EndFrameAndDrawRandom(kernel);
    StepMoviePlayer();
    return kernel.quit == 0;
  }

  // Drawing comes before the update: it records what the last ticks left.
  const bool draw_3d = last_update_result != 0;
  const TexSlot white = system_textures[kTexWhite];
  if (draw_3d) {
    kernel.SetRenderState(kStateOpenScene, 0, 0);
    pixel_coord = 0;
    if (scene.draw3d != nullptr) (game->*scene.draw3d)();
    kernel.SetRenderState(kStateAlphaTest, 1, kAlphaReference);
    // The 3D callback may have changed pixel_coord, so it is cleared before the 2D drawing.
    pixel_coord = 0;
    if (scene.draw2d != nullptr) (game->*scene.draw2d)();
    pixel_coord = 0;
    TouchRippleDraw(kernel, tex_mgr);
    kernel.SetRenderState(kStateAlphaTest, 1, kAlphaReference);
    tex_mgr.TouchSlot(white, 0, 0, 0);
    CloseScene();
  } else {
    pixel_coord = 0;
    kernel.SetRenderState(kStateOpenScene, 0, 0);
    kernel.SetRenderState(kStateAlphaTest, 1, kAlphaReference);
    tex_mgr.TouchSlot(white, 0, 0, 0);
    if (scene.draw2d != nullptr) (game->*scene.draw2d)();
    TouchRippleDraw(kernel, tex_mgr);
    kernel.SetRenderState(kStateAlphaTest, 1, kAlphaReference);
    CloseScene();
    // This branch closes its pass at once, while the 3D branch leaves its pass open until the
    // ticks and texture requests are done.
    kernel.SetRenderState(kStateSceneClosed, 0, 0);
    scene_open = 0;
  }

  if (scene_object != nullptr) game->ClearAutosaveFlags();

  for (int32_t i = 0; i < ticks; ++i) {
    pixel_coord = 0;
    AdvanceTimeAccumulators(game->time);

    // A pad does not keep the display awake by itself.
    g_frame.keep_awake += static_cast<float>(GetFrameStep()) * (1.0f / 30.0f);
    // Time alone does not trigger the call: after 30 seconds it waits for input. The test comes
    // before PollInput, so it sees the state of the previous poll.
    if (IsAnyInput(0) && g_frame.keep_awake >= kKeepAwakeSeconds) {
      if (platform::window::IsWindow(GameWindow().handle)) platform::window::KeepDisplayAwake();
      g_frame.keep_awake = 0.0f;
    }

    const int32_t last_tick = i == ticks - 1 ? 1 : 0;
    const int32_t first_tick = i == 0 ? 1 : 0;
    PollInput();
    gesture.UpdateTouchGesture();

    // While the scene holds input back, the tick's new input is removed; the
    // save dialog alone sees it (it restores the latched copy).
    const bool saving = SaveWorkerState() != kSaveOpNone;
    // Worked out before inputSettle is lowered, so a value of 1 still holds back this tick.
    const bool held_back = (game->gameMain != nullptr && game->gameMain->inputLock != 0) ||
                           game->sceneChangeRequest != 0 || game->inputSettle > 0;
    if (saving) {
      LatchInputStates();
    } else if (held_back) {
      ClearInputEdges();
    }
    if (game->inputSettle > 0) {
      --game->inputSettle;
      // Cuts a long wait short. Left alone, a value of 10 holds back four ticks, as it goes 10, 3,
      // 2, 1 and then reaches 0.
      if (game->inputSettle > kSettleLimit) game->inputSettle = kSettleLimit;
    } else if (game->inputSettle < 0) {
      game->inputSettle = 0;
    }

    pixel_coord = 0;
    // Cleared first, so a scene without a calc callback ends the loop after one tick and the next
    // frame draws without the 3D pass.
    last_update_result = 0;
    game->bgm.UpdateBGM();
    game->soundTable.UpdateSE();
    if (scene.calc != nullptr) last_update_result = (game->*scene.calc)(last_tick, first_tick);
    // Reads the pointer again instead of using scene_object, since the scene callback may have
    // changed it.
    if (game->gameMain != nullptr) game->AutosaveTimerTick();
    TouchRippleUpdate(&gesture);
    pixel_coord = 0;
    RippleUpdate(1);
    // A zero result drops the remaining ticks. If the second of four returns 0, two are skipped
    // and no tick of that frame was told it was the last.
    if (last_update_result == 0) break;
  }

  platform::achievements::RunCallbacks();
  CAchieve::Update();
  game->ProcessTexRequests();
  if (draw_3d) {
    if (scene_open != 0) kernel.SetRenderState(kStateSceneClosed, 0, 0);
    scene_open = 0;
  }
  DrawMask &= kDrawMaskKept;

  // The save worker runs the slot dialog, which draws as it runs: over what
  // the scene drew, in a pass of its own, on the title as in play.
  const bool dialog = IsSaveDialogOpen();
  if (dialog) {
    kernel.SetRenderState(kStateOpenScene, 0, 0);
    SetPassStates(kernel, 0);
  }
  game->CountPlayTime(ticks);
  if (dialog) {
    CloseScene();
    kernel.SetRenderState(kStateSceneClosed, 0, 0);
    scene_open = 0;
  }
  EndFrameAndDrawRandom(kernel);
  if (kernel.quit != 0) return false;

  // -1 means no request, and 0 is a valid track. Resetting it after the start makes each request
  // play once.
  if (game->PendingBgm >= 0) {
    game->bgm.StartBGM(game->PendingBgm, 0, 0, 0);
    game->PendingBgm = -1;
  }
  if (scene.rcalc != nullptr) (game->*scene.rcalc)(1);
  AtodeFlush(0);
  kernel.FlushTextureReleases();
  if (game->gameMain != nullptr) {
    game->AutosaveStep();
    CameraSystem& camera = game->gameMain->camera;
    EfxAttachModels(&game->efx, camera.GetViewMatrix(), &camera.blocks[0]);
  }
  return true;
}
