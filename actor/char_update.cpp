// The per-tick character update: once a logic tick the game scene's object
// walk calls it for every character and field object. It decides whether
// the object takes part this tick (far objects out of view are frozen to
// save work), advances its clocks, runs its action script, lets it think,
// moves it and hands a dead character to its death handling. The order of
// the steps is part of the behaviour: scripts, movement and contact read
// what the steps before them wrote.
#include <algorithm>
#include <cmath>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/color_fade.h"
#include "core/table/number.h"
#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "script/expr/script_value.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/system_data.h"
#include "ui/head_popup.h"

namespace {

constexpr uint32_t kKindParty = 0x1;
constexpr uint32_t kKindMonster = 0x4;
constexpr uint32_t kKindFieldObjects = 0x78;

constexpr uint32_t kStateDashing = 0x100;
constexpr uint32_t kStateAlwaysNear = 0x400;
constexpr uint32_t kStateInWater = 0x2000000;

constexpr uint32_t kActMash = 0x100000;
constexpr uint32_t kActNoThinking = 0xE;

// Objects left of these are out of play; parking puts them far beyond.
constexpr float kInPlayX = -20000.0f;
constexpr float kParkedX = -100000.0f;

constexpr float kMaxActivity = 10.0f;
constexpr float kNearHeight = 15.0f;     // |dz| of a near object
constexpr float kNearHeightWeight = 0.75f;

// Falling out of the map and the floor probe of frozen monsters.
constexpr float kFallOutZ = -1000.0f;
constexpr float kFallOutDepth = 1500.0f;
constexpr float kFloorProbeDepth = -10000.0f;
constexpr uint32_t kFloorProbeMask = 0x45F;

constexpr float kCorpseHold = 1200.0f;
constexpr float kEaseSnap = 0.00001f;
constexpr float kStepLookAtSlack = 0.5f;

// The party AI state in which a member's contact leaves monsters out.
constexpr uint8_t kAiStateNoMonsterContact = 10;

// Screen states of the controlled character.
constexpr int16_t kScreenNormal = 0;
constexpr int16_t kScreenUnderWaterItem = 3;
constexpr int16_t kScreenUnderWater = 4;
constexpr int32_t kUnderWaterFadeFrames = 5;

// Deferred triggers of the animation layers.
constexpr uint8_t kTriggerLanding = 9;
constexpr uint8_t kTriggerInWater = 12;

// The near distance D (Manhattan, on the ground) and its squared companion
// D2 (with the height difference weighted by 0.75).
struct NearRange {
  float manhattan;
  float squared;
};
constexpr NearRange kDefaultRange = {30.0f, 900.0f};

NearRange NearRangeOf(CCharMgr& c, const CGame& game, const GameMain& scene) {
  NearRange r = kDefaultRange;
  // Outside free play every object uses the default range.
  if (game.EventStateBits == 0) {
    if (c.kind == kKindMonster) {
      // Maps "m?8..." keep their idle monsters awake further out.
      const char* map = scene.mapRecord.name;
      const bool wideMap = map[0] == 'm' && map[1] != '\0' && map[2] == '8';
      if (!(wideMap && c.GetActValue() == 0)) {
        switch (c.status.sizeClass) {
          case 1: r = {22.0f, 484.0f}; break;
          case 2: r = {30.0f, 900.0f}; break;
          default: r = {15.0f, 225.0f}; break;
        }
      }
    } else if (c.kind == 2) {
      r = {17.5f, 306.25f};
    }
  }
  if (GetSystemData().Byte(kSysActivityRange) == 3) {
    r.manhattan *= 99999.0f;
    r.squared *= 99999.0f;
  }
  return r;
}

// The Manhattan distance within which an object out of the near range is
// still looked at.
float FarThreshold(const CGame& game) {
  if (game.EventStateBits != 0) return 100.0f;
  switch (GetSystemData().Byte(kSysActivityRange)) {
    case 0: return 40.0f;
    case 2: return 80.0f;
    case 3: return 9999.0f;
    default: return 50.0f;
  }
}

bool OnScreen(const Vec4& p) {
  return std::fabs(p.x) < 1.2f && p.y > -5.2f && p.y < 1.2f && p.z >= -0.2f && p.z <= 1.1f;
}

bool IsUnderWaterState(int16_t state) { return state == kScreenUnderWaterItem || state == kScreenUnderWater; }

}  // namespace

int CCharMgr::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  // 1. The lock, the position and the centre of the activity ranges.
  SpinGuard lock(*this);
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) return 1;
  const Vec4 start = *GetPos();
  const Vec4 centre = *scene->camera.GetLookAtPtr();
  const auto step = static_cast<float>(GetFrameStep());
  const float ts = timeScale;
  const bool party = kind == kKindParty;
  CPlayer* player = party ? dynamic_cast<CPlayer*>(this) : nullptr;
  const bool controlled = this == game->ControlledCharacter;
  const uint32_t gameBits = game->EventStateBits;
  const bool partyHeld = party && (gameBits & kStateSceneFraming) != 0;
  const int32_t staggerClock = TruncToInt(game->GameTickClock()) ^ arrangeId;

  // 2. Only the controlled character dashes.
  if (!controlled) motion.stateBits &= ~kStateDashing;

  // 3. An event resets what play has set.
  if (game->GameStateWord != 0 || (gameBits & kStateEvent) != 0 || partyHeld) {
    timeScale = 1.0f;
    ScriptValue zero{};
    zero.SetInt(0);
    SetInfo(&zero, 3);
    if (player != nullptr) {
      if (controlled && (gameBits & (kStateEvent | kStateSceneFraming)) != 0) {
        scene->controlTimer = 0.0f;
        scene->controlFlag = 0;
      }
      player->actionState = -1;
      motion.ailments.timers[kAilmentFear] = 0.0f;
      player->swayOn = 0;
      player->swayTime = 0.0f;
    }
  }

  // 4. A party character's clocks, weapons and fear.
  int32_t guest = 0;
  if (player != nullptr) {
    player->playClock += step;
    player->wholeTickFlag = 0.0f;
    player->tickFraction += step;
    if (player->tickFraction >= 1.0f) {
      ++player->wholeTicks;
      player->wholeTickFlag = 1.0f;
      player->tickFraction -= 1.0f;
    }

    ScriptValue drawn{};
    GetInfo(&drawn, 1);
    const int32_t weapon = GetArgInt(drawn);
    if (weapon != player->lastWeaponDrawn) {
      player->lastWeaponDrawn = weapon;
      for (ModelNode* node : player->weaponNodes) {
        if (node == nullptr) continue;
        if (weapon != 0)
          ClearModelAttrFlags(node, kAttrHidden);
        else
          SetModelAttrFlags(node, kAttrHidden);
      }
    }

    const int32_t guestMember = scene->ActiveParty[kGuestSlot];
    const CCharMgr* guestChar = guestMember >= 0 && guestMember < kPartyMemberCount
                                    ? game->partyChars.entries[guestMember].character
                                    : nullptr;
    guest = guestMember == -1 || (!controlled && this != guestChar) ? 1 : 0;

    float& fear = motion.ailments.timers[kAilmentFear];
    const int32_t current = GetAnimation(-1);
    if (current == player->playerAnims[kPlayerAnimFearS] || current == player->playerAnims[kPlayerAnimFear]) {
      if (fear <= 0.0f) ChangeAnimationByName("ANI_FEAR_E", -1, 1);
    } else if (fear > 0.0f) {
      fear = 0.0f;
    }
  }

  // 5. Every object's clocks run at its own time scale. The hit dispatch's
  // interval entries count whole ticks: an effect group may hit again once
  // its entry is down to 0 (free).
  for (HitInterval& entry : hitIntervals)
    if (entry.frames > 0) --entry.frames;
  const float scaled = step * ts;
  sinceLastHit += scaled;
  motion.globalTimer += scaled;
  for (AnimLayer& layer : layers) {
    PushRecord& push = layer.pushRecord;
    if (push.duration <= 0) continue;
    push.elapsed += scaled;
    if (push.elapsed >= static_cast<float>(push.duration)) push.duration = 0;
  }

  // 6. Whether the object takes part this tick.
  const bool fieldObject = (kind & kKindFieldObjects) != 0;
  const float distance = std::fabs(start.x - centre.x) + std::fabs(start.y - centre.y);
  bool active = false;
  bool near = false;
  if (party) {
    const MemberBlock* block = player != nullptr ? player->memberBlock : nullptr;
    if (block == nullptr || block->hidden == 0) {
      near = true;
    } else {
      motion.activityLevel = 0.0f;  // off the field
    }
  } else if ((kind & kKindMonster) != 0 && present == 0) {
    // Outside its activity hours: not active.
  } else if (((motion.stateBits & kStateAlwaysNear) != 0 && start.x > kInPlayX) || alwaysActive != 0) {
    near = true;
  } else {
    const NearRange range = NearRangeOf(*this, *game, *scene);
    const float dz = start.z - centre.z;
    if (distance < range.manhattan && start.DistSq3ScaledZ(centre, kNearHeightWeight) < range.squared &&
        std::fabs(dz) < kNearHeight) {
      near = true;
    } else if (distance < FarThreshold(*game) && (motion.activityLevel > 0.0f || (staggerClock & 7) == 0)) {
      // Beyond the near range the projection is made only every eighth tick
      // unless the object is still winding down.
      Vec4 screen;
      if (OnScreen(*scene->camera.Project(&screen, &start))) {
        if (game->sightingSuppression == 0) OnSighted();
        active = true;
      }
    }
  }
  if (near) {
    if (game->sightingSuppression == 0 && WantsSightNotice() != 0) {
      if (scene->camera.InSight(start)) OnSighted();
    }
    active = true;
  }
  if (active) {
    // A fallen party member does not wind up again.
    if (motion.activityLevel < kMaxActivity && !((kind & kKindParty) != 0 && GetParam(2) < 1.0f))
      motion.activityLevel = std::min(motion.activityLevel + step, kMaxActivity);
  } else if (motion.activityLevel > 0.0f && !fieldObject) {
    // Winding down: still updated while the level lasts.
    motion.activityLevel = std::max(motion.activityLevel - step, 0.0f);
    active = true;
  }

  // 7. A halted object stands and waits.
  if (motion.ailments.timers[kAilmentHalt] > 0.0f) {
    if (GetAnimation(-1) != cachedAnims[kAnimWait]) ChangeAnimationByName("ANI_WAIT", -1, 1);
    motion.activityLevel = 0.0f;
    active = false;
  }

  // 8. The frozen and out-of-view flags.
  motion.inactive = active ? 0 : 1;
  if (motion.inactive != 0) {
    motion.outOfView = 1;
  } else {
    const float viewRange = fieldObject ? GetObjViewRange() : GetObjNearRange();
    motion.outOfView = viewRange <= distance ? 1 : 0;
  }
  if (NeverLeavesView(*this)) motion.outOfView = 0;

  // 9. The action script.
  if (party || (active && (GetParam(2) >= 1.0f || motion.corpseHold != 0.0f || motion.deathFade > 0.0f))) {
    float rate = ts;
    if (party && (GetActFlags() & kActMash) != 0) {
      if (controlled)
        rate += scene->buttonMash;
      else if (motion.ailments.timers[kAilmentHalt2] <= 0.0f)
        rate += scene->buttonMash * 0.5f + 1.5f;
    }
    if (controlled && (motion.stateBits & kStateDashing) != 0) rate *= scene->dashRateFactor;
    RunActionScript(rate, rate, -1);
  }

  const bool holdsField = game->GameStateWord != 0 || (gameBits & kStateEvent) != 0 || partyHeld;
  if (active) {
    // 10. The AI counters, the ground point, the ailments, falling out.
    if (!holdsField) {
      objFlags.aiFraction += step;
      while (objFlags.aiFraction >= 1.0f) {
        objFlags.aiFraction -= 1.0f;
        if (thinkState.order.timer != 0) --thinkState.order.timer;
        if (objFlags.turnCounter != 0) --objFlags.turnCounter;
        ++thinkState.updateCounter;
      }
    }
    UpdateGroundPoint(0);
    UpdateAilments();
    Vec4& at = *GetPos();
    if ((kind & kKindMonster) != 0 && motion.grounded == 0 && at.x >= kInPlayX && at.z < kFallOutZ &&
        at.z - motion.lastGroundPoint.z > kFallOutDepth && (staggerClock & 15) == 0)
      at.x = kParkedX;
  } else {
    // 11. A frozen object keeps only its halts running.
    if (motion.ailments.timers[kAilmentHalt] > 0.0f || motion.ailments.timers[kAilmentHalt2] > 0.0f) {
      UpdateAilments();
      if (party && GetParam(2) >= 1.0f) AIStep(think);
    } else {
      ClearAilments();
    }
    if (motion.deathFade > 0.0f && motion.corpseHold != 0.0f && GetAnimation(-1) != cachedAnims[kAnimDead2]) {
      HeadPopupExpire(0, this);
      ChangeAnimationByName("ANI_DEAD2", -1, 1);
      motion.corpseHold = kCorpseHold;
    }
    Vec4& at = *GetPos();
    if ((kind & kKindMonster) != 0 && at.x >= kInPlayX && (staggerClock & 15) == 0) {
      const Vec4 from = Vec4::Vec4XYZ(at.x, at.y, at.z + motion.mapCollisionSize);
      const Vec4 down = Vec4::Vec4XYZ(0.0f, 0.0f, kFloorProbeDepth);
      if (scene->TestMapCollision(&from, &down, nullptr, nullptr, kFloorProbeMask, nullptr) == 0) at.x = kParkedX;
    }
  }

  // 12. Death, thinking and the map areas.
  if (GetParam(2) < 1.0f) {
    // The object stays in the array until the deferred queue deletes it.
    if (ProcessDeath(think) != 0)
      if (CGLOBAL* global = GetGlobalObject())
        global->AtodePush(kAtodeDeleteObject, reinterpret_cast<uintptr_t>(static_cast<CArrangeBase*>(this)),
                          kAtodeFrame);
  } else if (game->GameStateWord == 0 && ((gameBits & kStateEvent) == 0 || alwaysActive != 0) && !partyHeld) {
    if (active && (GetActFlags() & kActNoThinking) == 0)
      AIStep(think);
    else if (player != nullptr)
      player->ApplyAreaEffects(1);
    if (kind == 1 || kind == 2) CheckDamageModels();
  } else {
    // During an event only the field's own objects act.
    if (IsTreasureBox() != 0 || IsDoor() != 0 || fieldObject)
      AIStep(think);
    else if (player != nullptr)
      player->ApplyAreaEffects(0);
  }

  // 13. The screen follows the controlled character under water.
  if (player != nullptr && controlled) {
    const int16_t previous = player->screenState;
    int16_t state = kScreenNormal;
    if (scene->camera.underWater != 0)
      state = scene->ActiveFieldItem == kFieldItemUnderWater ? kScreenUnderWaterItem : kScreenUnderWater;
    GraphicSystem* kernel = game->kernel;
    if (kernel != nullptr) {
      if (IsUnderWaterState(state) && !IsUnderWaterState(previous) && kernel->crossfade_remaining <= 0.0f)
        kernel->ScreenCrossfadeStart(kUnderWaterFadeFrames);
      else if (state == kScreenNormal && IsUnderWaterState(previous))
        kernel->ScreenCrossfadeStart(kUnderWaterFadeFrames);
    }
    player->prevScreenState = previous;
    player->screenState = state;
  }

  // 14. Something in this tick may have frozen the object.
  if (motion.inactive != 0) active = false;

  // 15. The eased value.
  if (motion.easedValue != motion.alphaTarget) {
    const float rate = std::fabs(motion.alphaStep);
    if (rate < kEaseSnap) {
      motion.easedValue = motion.alphaTarget;
    } else if (motion.easedValue < motion.alphaTarget) {
      motion.easedValue = std::min(motion.easedValue + step * rate, motion.alphaTarget);
    } else {
      motion.easedValue = std::max(motion.easedValue - step * rate, motion.alphaTarget);
    }
  }

  if (active) {
    // 17. Contact with other characters.
    if (GetParam(2) >= 1.0f || (party && controlled)) {
      const uint32_t classes = player != nullptr && player->aiState == kAiStateNoMonsterContact ? 0xE : 0xF;
      ContactStep(0x30, 0, nullptr, classes, 0, nullptr, 0);
    }

    // 18. Movement.
    motion.previousPosition = *GetPos();
    Move(guest, lastTick);
    MoveVertical();
    motion.lastDisplacement = GetPos()->Sub(motion.previousPosition);

    // 19. A party character's look-at point follows it, but keeps its height
    // through a step while it stays close.
    if (player != nullptr) {
      const Vec4& at = *GetPos();
      const int32_t current = GetAnimation(-1);
      const bool stepping =
          current == player->playerAnims[kPlayerAnimStepF] || current == player->playerAnims[kPlayerAnimStepB];
      if (stepping && std::fabs(motion.lookAt.z - at.z) <= kStepLookAtSlack) {
        motion.lookAt.x = at.x;
        motion.lookAt.y = at.y;
      } else {
        motion.lookAt = at;
      }
    }

    // 20. The colour pulses, the tint first.
    UpdateColorFade(&motion.tintPulse, step);
    UpdateColorFade(&motion.colourPulse, step);
    UpdateColorFade(&motion.colourPulse2, step);
    UpdateColorFade(&motion.specularPulse, step);

    // 21. Scripts of layers whose animation changed run again at once.
    RunActionScriptNow();

    // 22.
    if (motion.pointLightSlot != -1) UpdateLightPos();
  }

  // 23. Falling: in the air and moving down.
  if (motion.grounded != 0)
    motion.falling = 0;
  else if (motion.verticalSpeed < 0.0f)
    motion.falling = 1;

  // 24. Deferred animation triggers: landing, and entering water.
  if (active) {
    const bool floats = (kind & kKindMonster) != 0 &&
                        (ai.settings.waterBehaviour == 1 || ai.settings.waterBehaviour == 2);
    for (AnimLayer& layer : layers) {
      for (int32_t t = 0; t < 4; ++t) {
        const uint8_t code = layer.eventKind[t];
        const bool fires = (code == kTriggerLanding && (motion.grounded != 0 || floats)) ||
                           (code == kTriggerInWater && (motion.stateBits & kStateInWater) != 0);
        if (!fires) continue;
        const int32_t anim = layer.eventAnim[t];
        const int32_t blend = layer.eventKeep[t] == 0 ? 1 : 0;
        // The script runs again from its start, its wait time cleared, as
        // after an event-change entry of the executor.
        for (AnimLayer& each : layers) {
          each.requestAnim = anim;
          ChangeAnimation(anim, -1, blend);
          each.scriptPos = each.scriptBase;
          each.waitTime = 0.0f;
        }
        break;
      }
    }
  }

  // The grounded byte this tick ends with, for the next tick's scripts.
  groundedSeen = motion.grounded;

  // 25. The guard lets the lock go.
  return 1;
}
