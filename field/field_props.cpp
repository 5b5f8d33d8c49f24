// Event targets, plain and light props, and the sub-hit parts that follow
// their parent character and pass their hits on to it.
#include <algorithm>
#include <cmath>

#include "actor/char_atari.h"
#include "combat/cached_anims.h"
#include "combat/color_fade.h"
#include "combat/hit_sector.h"
#include "core/math/math_constants.h"
#include "effect/effect_hit_info.h"
#include "field/camera_system.h"
#include "field/field_object_calls.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "script/expr/script_value.h"
#include "shell/frame_step.h"
#include "shell/global.h"

namespace {

// Runs the props that take hits or carry lights, and the parts that stand in for a parent
// character when hit. The death handlers refill HP or hold the fade at full, and each returns 0. A
// light first settles whether it is active, and that answer gates its scripts and fades. A part
// copies its parent's state at each update, then makes its contact step and is placed. Hits reach
// it through PushByHit and ReactToHit, which act on the parent. Both need motion.parent, which
// ForgetObject clears when the parent goes.
constexpr int32_t kCheckPeriod = 30;  // whole ticks between a check object's requests

constexpr uint32_t kKindParty = 0x1;
constexpr uint32_t kKindFieldObjects = 0x78;
constexpr uint32_t kStateAlwaysNear = 0x400;
constexpr uint32_t kStatePart = 0x20;
constexpr uint32_t kStateOwnPartBit = 0x2000;
constexpr uint32_t kStateUnshakable = 0x1;
constexpr uint32_t kActHeld = 0x9000000;
constexpr uint32_t kActSecondKept = 0xE;  // bits 1..3 of the second words
constexpr uint32_t kAtariEnabled = 0x1;
constexpr uint32_t kAtariIgnored = 0x400;

constexpr float kInPlayX = -20000.0f;
// Lies below both kInPlayX and kOutOfPlayX, so a parked object fails the first test and meets the
// second.
constexpr float kParkedX = -100000.0f;
constexpr float kOutOfPlayX = -50000.0f;
constexpr float kNodeUnposed = 10000.0f;  // what model initialisation leaves in a node's world x
constexpr float kMaxActivity = 10.0f;

// The light's near range: Manhattan, squared with z weighted, height.
constexpr float kNearManhattan = 30.0f;
constexpr float kNearSquared = 900.0f;
constexpr float kNearHeightWeight = 0.75f;
constexpr float kNearHeight = 15.0f;
constexpr float kFarManhattan = 100.0f;

bool FieldHeld(const CGame& game) { return (game.EventStateBits & kStateEvent) != 0 || game.GameStateWord != 0; }

// Projected x and y may pass the edge at 1 by a fifth, and depth its 0 to 1 range by a tenth, so
// an object half outside the picture still counts.
bool OnScreen(const Vec4& p) {
  return std::fabs(p.x) <= 1.2f && std::fabs(p.y) <= 1.2f && p.z >= -0.1f && p.z <= 1.1f;
}

}  // namespace

bool ObjectOnScreen(CCharMgr* object) {
  GameMain* scene = GetGameMain();
  Vec4 screen;
  return scene != nullptr && OnScreen(*scene->camera.Project(&screen, object->GetPos()));
}

void ResetTimingWords(CCharMgr& c) {
  c.timeScale = 1.0f;
  ScriptValue zero{};
  zero.SetInt(0);
  c.SetInfo(&zero, 3);
}

// The refill waits for the same timer test as the event, so a strike is not cleared without its
// event having been requested.
int CEventAtariObj::ProcessDeath(int32_t) {
  if (motion.deathTimer <= 0.0f) {
    RequestOwnEvent(this);
    status.hp = status.maxHp;
  }
  return 0;
}

int CEventCheckObj::AIStep(int32_t) {
  CGame* game = GetGame();
  // The phase comes from the game clock, not from the object, so check objects stepped in the same
  // tick ask together. The clock is cut to whole ticks: 59.9 gives 59 and no request, 60.2 gives
  // 60 and a request.
  if (game != nullptr && static_cast<int32_t>(game->GameTickClock()) % kCheckPeriod == 0) RequestOwnEvent(this);
  return 0;
}

int CEventCheckObj::ProcessDeath(int32_t) {
  if (motion.deathTimer <= 0.0f) status.hp = status.maxHp;
  return 0;
}

namespace {

// The death of a prop that stays: "ANI_DEAD" and the event once, then it
// stays fully visible.
int StayingDeath(CCharMgr& object, int32_t think) {
  // The qualified call skips virtual dispatch. A plain call would come back to the override that
  // called this function and recurse without end.
  object.CCharMgr::ProcessDeath(think);
  // Written after the base call, so it replaces any fade made there. In CLightObj::Update a fade
  // above 0 also keeps the action script running once HP is below 1.
  object.motion.deathFade = 1.0f;
  return 0;
}

}  // namespace

int CBasicObj::ProcessDeath(int32_t think) { return StayingDeath(*this, think); }
int CLightObj::ProcessDeath(int32_t think) { return StayingDeath(*this, think); }

// Returns whether the light runs this tick and keeps activityLevel between 0 and 10. The near
// range needs no screen test; the far range needs the light on screen.
bool CLightObj::UpdateActivity(int32_t alwaysActive) {
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (game == nullptr || scene == nullptr) return false;
  const Vec4 at = *GetPos();
  const Vec4 centre = *scene->camera.GetLookAtPtr();
  const float step = static_cast<float>(GetFrameStep());
  const float manhattan = std::fabs(at.x - centre.x) + std::fabs(at.y - centre.y);
  const bool markers = game->sightingSuppression == 0;

  bool active = false;
  if (((motion.stateBits & kStateAlwaysNear) != 0 && at.x > kInPlayX) || alwaysActive != 0 ||
      (manhattan < kNearManhattan && at.DistSq3ScaledZ(centre, kNearHeightWeight) < kNearSquared &&
       std::fabs(at.z - centre.z) < kNearHeight)) {
    Vec4 screen;
    if (markers && WantsSightNotice() != 0 && OnScreen(*scene->camera.Project(&screen, &at))) OnSighted();
    // An idle light in the far range is projected in only one tick of eight, spread by displayId:
    // with id 5 and clock 13, 13 ^ 5 is 8 and its low three bits are 0, so it is tested. A level
    // above 0 is tested every time.
    active = true;
  } else if (manhattan < kFarManhattan &&
             (motion.activityLevel > 0.0f || ((static_cast<int32_t>(game->GameTickClock()) ^ displayId) & 7) == 0)) {
    Vec4 screen;
    if (OnScreen(*scene->camera.Project(&screen, &at))) {
      if (markers) OnSighted();
      active = true;
    }
  }
  if (active) {
    // A party-kind object below 1 HP can be active but does not build up its level.
    if (!((kind & kKindParty) != 0 && GetParam(2) < 1.0f))
      motion.activityLevel = std::min(motion.activityLevel + step, kMaxActivity);
  } else if (motion.activityLevel > 0.0f && (kind & kKindFieldObjects) == 0) {
    motion.activityLevel = std::max(motion.activityLevel - step, 0.0f);
    active = true;
  }
  return active;
}

int CLightObj::Update(int32_t, int32_t, int32_t alwaysActive) {
  SpinGuard lock(*this);
  motion.globalTimer += static_cast<float>(GetFrameStep()) * timeScale;

  bool active = UpdateActivity(alwaysActive);
  // Halt overrides the activity just found and drops the level to 0, so nothing lingers when it
  // ends.
  if (motion.ailments.timers[kAilmentHalt] > 0.0f) {
    motion.activityLevel = 0.0f;
    active = false;
  } else if (active) {
    // Cleared before the script runs and read again after it, so a script that sets it stops the
    // rest of this update.
    motion.inactive = 0;
    if (GetParam(2) >= 1.0f || harvestTimer != 0.0f || motion.deathFade > 0.0f)
      RunActionScript(timeScale, timeScale, -1);
    if (motion.inactive != 0) active = false;
  }
  if (!active) motion.inactive = 1;

  // The opacity eases by its rate each tick, whatever the tick step.
  if (motion.easedValue != motion.alphaTarget) {
    // The sign of alphaStep does not matter, and the clamp prevents overshoot: from 0.2 towards
    // 1.0 with step -0.3 the values are 0.5, 0.8 and 1.0.
    const float rate = std::fabs(motion.alphaStep);
    motion.easedValue = motion.easedValue < motion.alphaTarget ? std::min(motion.easedValue + rate, motion.alphaTarget)
                                                               : std::max(motion.easedValue - rate, motion.alphaTarget);
  }

  if (active) {
    motion.previousPosition = motion.position;
    for (ColorFade* fade : {&motion.tintPulse, &motion.colourPulse, &motion.colourPulse2, &motion.specularPulse})
      UpdateColorFade(fade, 1.0f);
    RunActionScriptNow();
  }
  return 1;
}

// ---- sub-hit parts ----

void CSubAtari::ForgetObject(CArrangeBase* object) {
  // Tested before the base call, so the answer does not depend on what that call does to
  // motion.parent.
  const bool parentGoes = motion.parent == object;
  CCharMgr::ForgetObject(object);
  if (parentGoes) {
    // The node lies in the parent's model.
    motion.parent = nullptr;
    boundNode = nullptr;
  }
  // Cleared slots are not closed up, so Update has to skip null entries.
  for (CCharMgr*& linked : linkedObjects)
    if (linked == object) linked = nullptr;
}

void CSubAtari::CopyParentState() {
  CCharMgr* parent = motion.parent;
  if (parent == nullptr) return;
  for (int32_t l = 0; l < 2; ++l) {
    layers[l].actFlags = parent->layers[l].actFlags;
    layers[l].actFlags2 = (parent->layers[l].actFlags2 & ~kActSecondKept) | (parent->layers[l].actFlags & kActSecondKept);
  }
  motion.actFlagsAll = parent->motion.actFlagsAll;
  // Bits 1 to 3 stay the part's own: parent 0x15 and part 0x0A give 0x11 | 0x0A, which is 0x1B.
  motion.actFlags2All = (parent->motion.actFlags2All & ~kActSecondKept) | (motion.actFlags2All & kActSecondKept);
  motion.yaw = parent->motion.yaw;
  motion.weight = parent->motion.weight;
  motion.grounded = parent->motion.grounded;
  // Bit 0x2000 stays the part's own and 0x20 is forced on: parent 0x2401 and part 0x20 give 0x421.
  motion.stateBits = (parent->motion.stateBits & ~kStateOwnPartBit) | (motion.stateBits & kStateOwnPartBit) | kStatePart;
}

int CSubAtari::Update(int32_t, int32_t, int32_t) {
  SpinGuard lock(*this);
  motion.stateBits |= kStatePart;
  CCharMgr* parent = motion.parent;
  if (parent == nullptr) {
    // The release is queued because this method is still running on the object and holds its lock.
    if (CGLOBAL* global = GetGlobalObject())
      global->AtodePush(kAtodeDeleteObject, reinterpret_cast<uintptr_t>(static_cast<CArrangeBase*>(this)),
                        kAtodeFrame);
    return 0;
  }
  CopyParentState();
  UpdateAilments();

  CGame* game = GetGame();
  const bool held = game != nullptr && FieldHeld(*game);
  if (held) ResetTimingWords(*this);

  for (CCharMgr* linked : linkedObjects) {
    if (linked == nullptr) continue;
    linked->motion.colourPulse = parent->motion.colourPulse;
    linked->motion.colourPulse2 = parent->motion.colourPulse2;
    linked->motion.specularPulse = parent->motion.specularPulse;
    linked->motion.tintPulse = parent->motion.tintPulse;
  }

  if (GetParam(2) < 1.0f) {
    ProcessDeath(0);
  } else {
    // Only a part that keeps its own damage has a gauge to hide. With no contact entry enabled, or
    // an empty list, the bar goes; ReactToHit disables the entries when HP runs out.
    if (follow == 0) {
      bool anyEnabled = false;
      for (int32_t k = 0; k < atariCount; ++k) anyEnabled = anyEnabled || (atariList[k]->flags & kAtariEnabled) != 0;
      if (!anyEnabled || held) gauge.hpBarTimer = 0.0f;
    }
    // The flag is meant for the contact step alone, so no return may come between setting and
    // clearing it.
    SetAtariFlags(kAtariIgnored);
    ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0);
    ClearAtariFlags(kAtariIgnored);
  }

  // The offset turns with the parent.
  const float c = std::cos(-parent->motion.yaw);
  const float s = std::sin(-parent->motion.yaw);
  const Vec4 turned = Vec4::Vec4XYZ(offset.x * c - offset.y * s, offset.x * s + offset.y * c, offset.z);
  const bool parentPosed = parent->motion.drawn == 1;
  bool refresh = false;
  Vec4 at = motion.position;
  // Without a posed parent or a node that has a real world position there is nothing to follow, so
  // the part is parked.
  if (!parentPosed && (boundNode == nullptr || boundNode->m_world.m[12] == kNodeUnposed)) {
    at = Vec4::Vec4XYZ(kParkedX, 0.0f, 0.0f);
  } else if ((game != nullptr && game->currentBoss == nullptr && GetParam(2) < 1.0f) ||
             parent->motion.position.x < kOutOfPlayX) {
    refresh = motion.position.x >= kParkedX;
    at = Vec4::Vec4XYZ(kParkedX, 0.0f, 0.0f);
  } else if (partMode == 0) {
    // The parent's position serves only when no node is bound. With a non-zero partMode this
    // branch is skipped and the part stays where it was.
    Vec4 base = parent->motion.position;
    if (boundNode != nullptr) boundNode->m_world.GetTranslation(base);
    at = Vec4::Vec4XYZ(base.x + turned.x, base.y + turned.y, base.z + turned.z);
  }
  motion.worldCopy.SetIdentity();
  motion.worldCopy.SetTranslation(at);
  SetPos(at.x, at.y, at.z);
  motion.drawn = refresh ? 1 : 0;
  if (refresh) UpdatePose(1);

  RunActionScript(timeScale, timeScale, -1);
  // Copied again because the contact step and the script have run since CopyParentState.
  motion.grounded = parent->motion.grounded;
  return 0;
}

void CSubAtari::PushByHit(const HitParams* hit, int8_t, Vec4* push, int32_t launchKind, CCharMgr*) {
  CCharMgr* parent = motion.parent;
  if (parent == nullptr) return;
  // A busy, unshakable or held parent is not launched, but still gets the act flag below. A launch
  // reads push, which must then not be null.
  if (parent->IsBusy() == 0 && (parent->motion.stateBits & kStateUnshakable) == 0 &&
      (parent->GetActFlags() & kActHeld) == 0 && launchKind != 0) {
    // A missing hit counts as strength 1. Strength 2 lifts by 0.4 for launch kind 2 and by 0.275
    // for other kinds, added to the speed the parent already has.
    const float lift = (hit != nullptr ? hit->valueG : 1.0f) * (launchKind == 2 ? 0.2f : 0.1375f);
    parent->motion.grounded = 0;
    parent->motion.verticalSpeed += lift;
    parent->motion.pushVector = parent->motion.pushVector.Add(*push);
  }
  parent->SetActFlag(-1, 0x1);
}

void CSubAtari::ReactToHit(const HitParams* hit, int32_t, int32_t, uint32_t reaction, Vec4* push, int32_t launchKind,
                           float knockBackResist, float flinchResist, int32_t keepAnim, CCharMgr* attacker) {
  // No reaction, launch or kept animation gives 0x2; a reaction with bit 0x2 gives 0xE.
  uint32_t bits = reaction != 0 || keepAnim != 0 ? 0x6 : 0x2;
  if (launchKind != 0 || (reaction & 0x2) != 0) bits |= 0x8;
  SetActFlag(-1, bits);
  CCharMgr* parent = motion.parent;
  if (parent == nullptr) return;
  // Such a part keeps its damage and passes no HP loss on. The parent at most swoons, and a swoon
  // already playing is not restarted.
  if (follow == 0) {
    if (GetParam(2) < 1.0f) ClearAtariFlags(kAtariEnabled);
    if (reaction != 0 && !PlaysOneOf(*parent, parent->GetAnimation(-1), kAnimSwoonS, 3))
      parent->ChangeAnimationByName("ANI_SWOON_S", -1, 1);
    return;
  }
  // The offset lies in the parent's own frame, so it gives the side
  // whichever way the parent faces.
  const float angle = std::remainder(CalcAngle2D(offset.x, offset.y) + kPi, 2.0f * kPi);
  const int32_t side = HitSectorOf(angle);
  parent->ReactToHit(hit, parent->cachedAnims[kAnimDamageF + side], parent->cachedAnims[kAnimKnockDownF + side],
                     reaction, push, launchKind, knockBackResist, flinchResist, keepAnim, attacker);
  // The part is refilled after each hit, so its shortfall is this hit's damage: 80 of 100 passes
  // on -20. Refilling first would pass on 0.
  parent->AddHP(status.hp - status.maxHp, 0, lastAttacker);
  status.hp = status.maxHp;
  // Comes after the reaction, so the death motion replaces the damage motion just started.
  if (parent->GetParam(2) < 1.0f) parent->ChangeAnimationByName("ANI_DEAD", -1, 1);
}
