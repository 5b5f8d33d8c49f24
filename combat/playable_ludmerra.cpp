// CLudmerra's shot window: opened by her attacks, counted down in whole
// ticks, closed at once after the game scene has steered a shot.
#include "combat/player_ai.h"
#include "combat/playable.h"
#include "input/key_binding.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr int32_t kShotWindowTicks = 15;
constexpr int32_t kAiShotPerMille = 100;

}  // namespace

void CLudmerra::OpenShotWindow() { shotWindow = kShotWindowTicks; }

int CLudmerra::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  shotTickAcc += static_cast<float>(GetFrameStep());
  if (shotTickAcc > 1.0f) {
    shotTickAcc -= 1.0f;
    if (shotWindow > 0) --shotWindow;
    if (shotDone != 0) {
      shotDone = 0;
      shotWindow = 0;
    }
    if (GetLeaderChar() != this && shotWindow == 0 && aiState == AI_FIGHT && motion.target != nullptr &&
        crt::rand() % 1000 < kAiShotPerMille)
      shotWindow = kShotWindowTicks;
  }
  return CCharMgr::Update(think, lastTick, alwaysActive);
}

int CLudmerra::Control(int32_t unused) {
  const GameMain* scene = GetGameMain();
  if (IsActionTrigger("Attack", 0) && scene != nullptr && scene->restrictedMode == 0) OpenShotWindow();
  return CPlayer::Control(unused);
}
