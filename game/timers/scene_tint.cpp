// The field step and the scene's tint: the field's time accumulator, the
// tracked point, the daylight, the clock and the party's trap waits once a
// tick of the field; the colours the 3D scene is multiplied with (the
// low-HP pulse, the dim of a special action, the dim under menus) every
// tick.
#include <cmath>
#include <cstdlib>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/table/number.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/tick_services.h"
#include "shell/frame_step.h"
#include "shell/global.h"

namespace {

constexpr uint32_t kStatePause = 0x8;
constexpr uint32_t kStateNoPulse = 0x209;
constexpr float kTrackShare = 0.05f;
constexpr int32_t kPulsePeriod = 32;
constexpr float kEaseRate = 30.0f;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kSpecialActionDim = 0xFF3F3F7Fu;
constexpr uint32_t kMenuDim = 0xFF3F3F3Fu;
constexpr uint32_t kMenuClear = 0x00FFFFFFu;
constexpr float kMenuDimRate = 100.0f;
constexpr float kMenuClearRate = 70.0f;

// An ARGB word as the byte order FadeColourStep takes: blue, green, red, alpha.
void ToBgra(uint32_t argb, uint8_t out[4]) {
  out[0] = static_cast<uint8_t>(argb);
  out[1] = static_cast<uint8_t>(argb >> 8);
  out[2] = static_cast<uint8_t>(argb >> 16);
  out[3] = static_cast<uint8_t>(argb >> 24);
}

float Channel(uint32_t argb, int32_t shift) { return static_cast<float>((argb >> shift) & 0xFF); }

float Towards(float current, float target, float step) {
  if (current < target) return std::fmin(current + step, target);
  return std::fmax(current - step, target);
}

}  // namespace

int32_t GameMain::GameFieldStep(int32_t running) {
  StepSceneTint();
  if (holdBits != 0) return 0;
  if (trackMode == -1) {
    const Vec4& point = mapRecord.referencePoint;
    trackedPoint.x = trackedPoint.x * (1.0f - kTrackShare) + point.x * kTrackShare;
    trackedPoint.y = trackedPoint.y * (1.0f - kTrackShare) + point.y * kTrackShare;
    trackedPoint.z = trackedPoint.z * (1.0f - kTrackShare) + point.z * kTrackShare;
    trackedPoint.w = trackedPoint.w * (1.0f - kTrackShare) + point.w * kTrackShare;
  }
  const float step = static_cast<float>(GetFrameStep());
  FieldTimeStep = step * timeScale;
  for (int32_t i = 0; i < kPcCount; ++i)
    if (CPlayer* p = AsPlayer(game->partyChars.entries[i].character); p != nullptr && p->trapCooldown > 0.0f)
      p->trapCooldown -= step;
  if ((game->EventStateBits & kStatePause) == 0) {
    mapAnimTime += timeScale;
    // At normal speed the field's time is kept on whole ticks.
    if (std::fabs(timeScale - 1.0f) < 0.01f) mapAnimTime = (std::round(mapAnimTime) + mapAnimTime) * 0.5f;
  }
  UpdateDayPhaseLight();
  StepDayClock(running);
  return 1;
}

void GameMain::StepSceneTint() {
  CGame& g = *game;
  // 1. The low-HP pulse: red, over 32 ticks.
  float fx = 1.0f;
  float fy = 1.0f;
  float fz = 1.0f;
  const CCharMgr* leader = g.ControlledCharacter;
  if ((g.EventStateBits & kStateNoPulse) == 0 && holdBits == 0 && menuOpen == 0 && leader != nullptr &&
      leader->status.hp < static_cast<float>(TruncToInt(leader->status.maxHp) / 4)) {
    const int32_t s = std::abs(TruncToInt(g.GameTickClock()) % kPulsePeriod - 15);
    const float f = static_cast<float>(s) * 0.0625f * 0.8f + 0.2f;
    fx = 1.0f - 0.05f * f;
    fy = fz = 1.0f - 0.1f * f;
  }

  // 2. The first multiplier: the tint, dimmed in a special action.
  const uint32_t base = partyActionMode > 0 && specialActionFade < 0.01f ? kSpecialActionDim : kWhite;
  const auto byte = [](float v) { return static_cast<uint32_t>(TruncToInt(v)) & 0xFF; };
  const uint32_t first = byte(Channel(base, 24) * sceneTint[3]) << 24 |
                         byte(Channel(base, 16) * sceneTint[0] * fx) << 16 |
                         byte(Channel(base, 8) * sceneTint[1] * fy) << 8 | byte(Channel(base, 0) * sceneTint[2] * fz);
  uint8_t target[4];
  ToBgra(first, target);
  FadeColourStep(sceneMulState[0], sceneMul[0], target, kEaseRate);

  // 3. The second multiplier dims the scene behind a menu window.
  const bool menuWindow = window != nullptr && windowKind == kWindowKindMenu;
  ToBgra(menuWindow ? kMenuDim : kWhite, target);
  FadeColourStep(sceneMulState[1], sceneMul[1], target, kEaseRate);

  // 4. The menu dim, or a scripted fade of it.
  float goal[4];
  float rate = menuDim.rate;
  if (menuDim.scripted == 0) {
    const uint32_t argb = menuWindow ? kMenuDim : kMenuClear;
    goal[0] = Channel(argb, 16);
    goal[1] = Channel(argb, 8);
    goal[2] = Channel(argb, 0);
    goal[3] = Channel(argb, 24);
    rate = menuWindow ? kMenuDimRate : kMenuClearRate;
  } else {
    for (int32_t c = 0; c < 4; ++c) goal[c] = menuDim.target[c];
  }
  const float step = rate * static_cast<float>(GetFrameStep());
  for (int32_t c = 0; c < 4; ++c) menuDim.current[c] = Towards(menuDim.current[c], goal[c], step);

  // 5. Once the dim has cleared the capture behind the menu is not needed.
  if (g.thumbnailTexture >= 0 && (TruncToInt(menuDim.current[3]) & 0xFF) == 0) {
    if (g.global != nullptr) g.global->kernel.DeferTextureRelease(g.thumbnailTexture);
    g.thumbnailTexture = -1;
  }
}
