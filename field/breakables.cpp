// Breakable props: snapped to the floor once, broken by the hit that takes
// their last HP, then faded out and removed.
#include <algorithm>

#include "effect/efx_library.h"
#include "field/field_object_calls.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "shell/frame_step.h"

namespace {

constexpr uint32_t kContactEnabled = 0x1;
constexpr float kFadeStart = 10.0f;
constexpr float kFadeTicks = 10.0f;
constexpr float kRemoveAt = 20.0f;

}  // namespace

int CBreakObj::AIStep(int32_t think) {
  SnapToGround(*this);
  return CCharMgr::AIStep(think);
}

int CBreakObj::ProcessDeath(int32_t) {
  float& t = motion.deathTimer;
  if (t <= 0.0f) {
    if (CGame* game = GetGame()) EfxStopByOwner(&game->efx, this, 1, 0);
    ChangeAnimationByName("ANI_DEAD", -1, 1);
    RequestOwnEvent(this);
    t = 1.0f;
    motion.deathFade = 1.0f;
    ClearAtariFlags(kContactEnabled);  // nothing hits it any more
    return 0;
  }
  if (t >= kRemoveAt) return 1;
  if (!PlaysOnLayer(this, 0, "ANI_DEAD")) {
    t = t >= kFadeStart ? t + static_cast<float>(GetFrameStep()) * motion.speedFactor : kFadeStart;
    motion.deathFade = 1.0f - std::clamp((t - kFadeStart) / kFadeTicks, 0.0f, 1.0f);
  }
  return 0;
}
