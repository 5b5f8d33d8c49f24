// The game-speed step, once a tick of free play: the hit-stop after a hit,
// the Flash Move's slow motion, the slow-down requests of events, each
// character's own time scale and slowing countdowns, and the stun gauge
// that makes a character swoon. The scene's time scale it leaves behind is
// what the field's clocks and effects run by.
#include <algorithm>
#include <cmath>

#include "actor/arrange_base.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/table/number.h"
#include "effect/scene_fade.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/tick_services.h"
#include "shell/frame_step.h"

namespace {

constexpr uint32_t kStateFadeA = 0x10;
constexpr uint32_t kStateFadeB = 0x20;
constexpr uint32_t kStateHoldsTimers = 0x609;
constexpr uint32_t kFlagBigMap = 434;
constexpr uint32_t kFlagDoorEvent = 559;
constexpr uint32_t kFlagEventAttack = 539;

constexpr float kDisplayFall = 0.075f;
constexpr float kFadeRate = 0.1f;
constexpr float kRelaxKeep = 0.65f;
constexpr float kHitStopFloor = 0.005f;
constexpr float kFlashMoveFloor = 0.1f;
constexpr float kRequestStep = 0.01f;
constexpr float kFlashMoveLeaderScale = 1.3f;
constexpr float kSlowScale = 0.3f;
constexpr float kFreezeScale = 0.0001f;
constexpr float kParkedFar = -20000.0f;
constexpr int32_t kStunEffect = 100210;
constexpr float kStunEffectTicks = 15.0f;
constexpr float kFlashMoveTimerBonus = 10.0f;
constexpr float kFlashMoveWord = 20.0f;

// Closes 35% of the gap to 1 on each call, whatever the frame step: 0.5 becomes 0.675, then about
// 0.789.
float Relax(float scale) { return scale * kRelaxKeep + (1.0f - kRelaxKeep); }

float StepAtMost(float current, float target, float most) {
  if (current < target) return std::fmin(current + most, target);
  return std::fmax(current - most, target);
}

// A negative current animation never counts as a match, even if the cached entry is negative too.
bool PlaysSwoon(CCharMgr& c, int32_t which) {
  const int32_t playing = c.GetAnimation(-1);
  return playing >= 0 && playing == c.cachedAnims[which];
}

// 1. The display and fade values that follow the state bits.
void DisplayValues(CGame& game, GameMain& scene, float s) {
  scene.slowedDisplay = std::fmax(0.0f, scene.slowedDisplay - kDisplayFall * s);
  // When the scene fade is idle and fully covering, the values below jump to their end instead of
  // easing, since no step would be seen.
  const bool fadeCovers = SceneFadeBusy(&game.sceneFade) == 0 && SceneFadeCovering(&game.sceneFade) == 3;
  float& a = scene.fadeValues[0];
  // The two values rest at opposite ends: the first sits at 1 and falls to 0 while its bit is set,
  // the second sits at 0 and rises to 1.
  if ((game.EventStateBits & kStateFadeA) == 0) {
    a = std::fmin(1.0f, a + kFadeRate * s);
  } else {
    if (fadeCovers) a = 0.0f;
    a = std::fmax(0.0f, a - kFadeRate * s);
  }
  float& b = scene.fadeValues[1];
  if ((game.EventStateBits & kStateFadeB) == 0) {
    b = std::fmax(0.0f, b - kFadeRate * s);
  } else {
    if (fadeCovers) b = 1.0f;
    b = std::fmin(1.0f, b + kFadeRate * s);
  }
  scene.speedCountdown = std::fmax(0.0f, scene.speedCountdown - s);
}

// 2 to 4: hit-stop, Flash Move and the slow-down requests.
void SceneSpeeds(CGame& game, GameMain& scene, float s) {
  if (scene.hitStopCount < 1) {
    scene.hitStopScale = Relax(scene.hitStopScale);
  } else {
    // The scale halves on every counted tick, the last one included; relaxing starts on the tick
    // after. The floor is tested before halving, so 0.0078 still drops to 0.0039 and only the next
    // tick sets 0.005.
    --scene.hitStopCount;
    scene.hitStopScale = scene.hitStopScale > kHitStopFloor ? scene.hitStopScale * 0.5f : kHitStopFloor;
  }
  // Held at 1 until the scale is back within 0.3 of normal; from 0.005 that takes three relaxing
  // ticks (0.35, 0.58, 0.73). Only then does the fall in DisplayValues show.
  if (scene.hitStopCount != 0 || std::fabs(scene.hitStopScale - 1.0f) > 0.3f) scene.slowedDisplay = 1.0f;

  if (scene.flashMoveTime <= 0.0f) {
    scene.flashMoveScale = Relax(scene.flashMoveScale);
  } else {
    scene.flashMoveTime -= s;
    // Reached once, on the tick the time runs out, so the leader gets the bonus a single time per
    // Flash Move.
    if (scene.flashMoveTime <= 0.0f) {
      if (CCharMgr* leader = game.ControlledCharacter; leader != nullptr) {
        leader->speed.partyTimers[0] += kFlashMoveTimerBonus;
        leader->speed.flashMoveWord = kFlashMoveWord;
      }
    }
    scene.flashMoveScale = scene.flashMoveScale > kFlashMoveFloor ? scene.flashMoveScale * 0.5f : kFlashMoveFloor;
  }

  float target = 1.0f;
  // The slowest live request wins, and none can speed the scene above 1. A slot that runs out on
  // this tick no longer counts. The speed then moves 0.01 a tick, so going from 1 to 0.5 takes 50
  // ticks.
  for (SlowMotionSlot& slot : SlowMotionSlots) {
    if (slot.framesLeft <= 0.0f) continue;
    slot.framesLeft -= s;
    if (slot.framesLeft > 0.0f) target = std::fmin(target, std::fmin(slot.scale, 1.0f));
  }
  scene.globalSpeed = StepAtMost(scene.globalSpeed, target, kRequestStep);
}

// 5. Every object's time scale.
void ObjectTimeScales(CGame& game, GameMain& scene, bool* partyHolds) {
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    if (object == nullptr) continue;
    CCharMgr* c = AsCharMgr(object);
    const float override = c != nullptr ? c->speed.timeScaleOverride : 0.0f;
    float scale = 1.0f;
    if ((object->kind & 0x1) != 0) {
      if (c == game.ControlledCharacter && scene.flashMoveTime > 0.0f) scale = kFlashMoveLeaderScale;
      // A non-zero override only exempts the object from the hit stop; the global speed below
      // still applies.
      if (override == 0.0f) scale *= scene.hitStopScale;
      if (c != nullptr && c->speed.holdWord != 0) {
        *partyHolds = true;
        scene.freezeFlag = 1;
      }
    } else {
      scale = override == 0.0f ? scene.hitStopScale : 1.0f;
    }
    scale *= scene.globalSpeed;
    // The copy is taken before the monsters' hold and slow motion: death
    // attacks count down by it while the monsters stand frozen.
    object->timeScale2 = scale;
    if ((object->kind & 0x4) != 0) {
      // The freeze flag outlives the tick, as StepGameSpeed clears it only after the loops. A
      // monster standing before the holding party member in the array therefore stops one tick
      // late, and all monsters stay frozen on the tick the hold ends.
      if (scene.freezeFlag != 0 || scene.eventHold != 0) scale = 0.0f;
      scale *= scene.flashMoveScale;
    }
    object->timeScale = scale;
  }
}

// 6. A character's countdowns.
void Countdowns(CCharMgr& c, float s) {
  SpeedWork& w = c.speed;
  if (w.slowTimer > 0.0f) {
    w.slowTimer = std::fmax(0.0f, w.slowTimer - s);
    c.timeScale *= kSlowScale;
  }
  // The hit stop a hit gives both fighters freezes them while it runs.
  if (c.hitStopTime > 0.0f) {
    c.hitStopTime = std::fmax(0.0f, c.hitStopTime - s);
    c.timeScale *= kFreezeScale;
  }
  if (w.plainTimer > 0.0f) w.plainTimer -= s;
  if (w.parkedTimer > 0.0f) w.parkedTimer = std::fmax(0.0f, w.parkedTimer - s);
  if (c.GetPos()->x < kParkedFar) w.parkedTimer = 0.0f;
  // These count calls, not time: one off per tick whatever the frame step.
  for (uint8_t& counter : w.counters) {
    if (counter > 0) --counter;
  }
}

// 6. The swoon: its time falls by the character's own time, with the stun
// effect every 15 ticks; outside a swoon the stun points decay.
void StunGauge(CGame& game, GameMain& scene, CCharMgr& c, float s) {
  SpeedWork& w = c.speed;
  CharMotion& m = c.motion;
  float& swoon = m.stunTimers[0];
  float& effectTimer = m.stunTimers[1];
  if (swoon <= 0.0f) {
    c.AddStun(-m.stunDecrease);
    if (PlaysSwoon(c, kAnimSwoon)) c.ChangeAnimationByName("ANI_SWOON_E", -1, 1);
  } else {
    // An event hold stops the drain altogether. The divisor is raised to at least 1 to rule out a
    // division by zero.
    const float drain = scene.eventHold != 0
                            ? 0.0f
                            : static_cast<float>(m.stunDecreaseStunned / std::max(w.stunDivisor, 1)) * c.timeScale;
    // Death ends the swoon at once, whatever time is left.
    if (swoon - drain < 0.0f || c.status.hp < 1.0f) {
      swoon = 0.0f;
    } else {
      if (effectTimer <= 0.0f) {
        game.CreateEffectObj(kStunEffect, c.GetPos(), nullptr, nullptr, nullptr, 0.0f, nullptr, 0, -1, 0, nullptr, &c,
                             1.0f);
        effectTimer = kStunEffectTicks;
      }
      swoon -= drain * s;
      effectTimer -= s * c.timeScale;
      // All three swoon animations are checked so that the opening one is not restarted every
      // tick.
      if (!PlaysSwoon(c, kAnimSwoonS) && !PlaysSwoon(c, kAnimSwoon) && !PlaysSwoon(c, kAnimSwoonE))
        c.ChangeAnimationByName("ANI_SWOON_S", -1, 1);
    }
  }
  w.stunShown = RoundToInt(swoon);
  uint32_t* flags = game.flags.words;
  if (swoon == 0.0f && PlaysSwoon(c, kAnimSwoon)) {
    c.ChangeAnimationByName("ANI_SWOON_E", -1, 1);
    // The three door monsters must not fall while they lie stunned.
    if (c.HasEventAttack() != 0) {
      // With a maximum of 1000, a door monster at 2 HP or less goes back to 250. The flag set
      // below keeps the event from being requested again.
      if (c.status.hp <= 2.0f) c.status.hp = c.status.maxHp * 0.25f;
      if (flags[kFlagDoorEvent] == 0 && flags[kFlagEventAttack] == 0) {
        game.RequestEvent("mp6321:EV_Door_not_broken", nullptr);
        flags[kFlagDoorEvent] = 1;
      }
    }
  }
  if (swoon > 0.0f && flags[kFlagEventAttack] != 0 && c.HasEventAttack() != 0) c.EventAttack();
}

// 7. A party character's own timers.
void PartyTimers(CCharMgr& c, float s) {
  SpeedWork& w = c.speed;
  const auto* player = dynamic_cast<const CPlayer*>(&c);
  const int32_t playing = c.GetAnimation(-1);
  // Guarding pauses only the first timer; the second runs on. A party character that is not a
  // CPlayer never counts as guarding.
  const bool guarding = player != nullptr && playing >= 0 && playing == player->playerAnims[kPlayerAnimGuard];
  if (w.partyTimers[0] > 0.0f && !guarding) {
    w.partyTimers[0] -= s * c.timeScale;
    if (w.partyTimers[0] <= 0.0f) w.partyTimerWord = 0;
  }
  if (w.partyTimers[1] > 0.0f) w.partyTimers[1] -= s * c.timeScale;
  w.timeCounter += c.timeScale;
}

}  // namespace

// The order matters: the scene speeds feed the object scales, the countdowns then cut those scales
// per character, and the stun gauge and party timers run on the result.
void StepGameSpeed() {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) return;
  const auto s = static_cast<float>(GetFrameStep());
  DisplayValues(*game, *scene, s);
  SceneSpeeds(*game, *scene, s);
  bool partyHolds = false;
  ObjectTimeScales(*game, *scene, &partyHolds);

  // Menus, windows, the flag and the event bits stop the countdowns and the stun gauge, but not
  // the party timers, which lie outside this test.
  const bool timersRun = scene->menuByte == 0 && scene->menuOpen == 0 && scene->window == nullptr &&
                         game->flags.words[kFlagBigMap] != 1 && (game->EventStateBits & kStateHoldsTimers) == 0;
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    CCharMgr* c = object != nullptr ? AsCharMgr(object) : nullptr;
    if (c == nullptr || !object->IsActive()) continue;
    if (timersRun) {
      Countdowns(*c, s);
      if (c->IsSubPart() == 0) StunGauge(*game, *scene, *c, s);
    }
    if ((object->kind & 0x1) != 0) PartyTimers(*c, s);
  }

  // The Flash Move scale is left out, since it slows only objects of kind 0x4 and not the field's
  // clocks.
  scene->timeScale = scene->globalSpeed * scene->hitStopScale;
  scene->timeStep = scene->timeScale * s;
  if (!partyHolds) scene->freezeFlag = 0;
}
