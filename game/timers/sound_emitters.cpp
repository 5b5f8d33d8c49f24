// The per-tick step of the timed sound emitters ("CPSECont") that action
// scripts start: each plays its sound at its period while its time runs,
// fading in and out, at a point, on its owner or without a position, and
// leaves through the deferred queue once its time is up or its owner has
// left the animation it was tied to.
#include "game/timers/sound_emitters.h"

#include <cmath>

#include "actor/char_mgr.h"
#include "core/math/vector.h"
#include "core/sys/sema.h"
#include "core/table/number.h"
#include "effect/effect_pools.h"
#include "effect/efx_cont.h"
#include "game/maps/engine_message.h"
#include "game/scene/game.h"
#include "game/scene/tick_services.h"
#include "shell/global.h"

namespace {

// What every emitter's time runs by each tick.
constexpr float kGlobalTickAmount = 1.0f;
constexpr int32_t kMaxVolume = 100;

}  // namespace

// Rising over the fade-in from the start, falling over the fade-out to the
// end. A fade of 0 or less is no fade: it would divide by nothing.
int32_t EmitterVolume(const CPSECont& e) {
  const float elapsed = e.duration - e.remaining;
  const auto base = static_cast<float>(e.volume);
  float volume = base;
  if (e.fadeIn > 0.0f && elapsed < e.fadeIn) {
    volume = base * elapsed / e.fadeIn;
  } else if (e.fadeOut > 0.0f && e.remaining < e.fadeOut) {
    volume = base * e.remaining / e.fadeOut;
  }
  const int32_t rounded = RoundToInt(volume);
  return rounded < 0 ? 0 : (rounded > kMaxVolume ? kMaxVolume : rounded);
}

Vec4 EmitterPlace(const CPSECont& e) {
  const CharMotion& motion = e.owner->motion;
  const float facing = motion.savedYawSet != 0 ? motion.savedYaw : motion.yaw;
  Vec4 offset{e.position[0], e.position[1], e.position[2], 0.0f};
  offset.RotateZ(-facing);
  const Vec4& at = *e.owner->GetPos();
  return Vec4{at.x + offset.x, at.y + offset.y, at.z + offset.z, 1.0f};
}

namespace {

void Play(SoundTable& sounds, const CPSECont& e, int32_t volume) {
  if (e.position[0] < kNoSoundPosition) {
    sounds.PlaySEOrVoice(e.sound, volume, 0, 0, 0, 1);
    return;
  }
  if (e.relative == 0 || e.owner == nullptr) {
    sounds.PlaySEOrVoice3D(e.sound, e.position[0], e.position[1], e.position[2], volume, 0, 0, 1, 1.0f, 0);
    return;
  }
  const Vec4 at = EmitterPlace(e);
  const float place[3] = {at.x, at.y, at.z};
  sounds.PlaySEOrVoiceAt(e.sound, place, volume, 0, 0, 1, 1.0f, 0);
}

}  // namespace

void UpdateSoundEmitters() {
  CGame* game = GetGame();
  if (game == nullptr) return;
  RwLock& lock = game->effectPoolLock;
  lock.ReadLock();
  void** items = PSEContPool.items;
  const uint32_t count = PSEContPool.count;
  lock.ReadUnlock();
  for (uint32_t i = count; i > 0; --i) {
    auto* e = static_cast<CPSECont*>(items[i - 1]);
    if (e == nullptr || e->remaining < 0.0f) continue;
    e->remaining -= kGlobalTickAmount;
    if (e->remaining <= e->nextPlay) {
      e->nextPlay -= e->interval;
      Play(game->soundTable, *e, EmitterVolume(*e));
    }
    if (e->motion != -1 && e->owner != nullptr && e->owner->GetAnimation(e->layer) != e->motion) e->remaining = -1.0f;
    if (e->remaining < 0.0f && game->global != nullptr)
      game->global->AtodePush(kMsgPSECont, reinterpret_cast<uintptr_t>(e), kAtodeNow);
  }
}
