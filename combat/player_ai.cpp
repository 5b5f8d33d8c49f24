// The party AI's tick: what it keeps for every party character, and for the
// members and the guest the state machine that picks monsters to fight,
// items to fetch and objects to break, and the leash back to the leader.
#include "combat/player_ai.h"

#include <algorithm>
#include <cmath>

#include "actor/arrange_base.h"
#include "actor/char_atari.h"
#include "actor/move_common.h"
#include "actor/player.h"
#include "combat/attackable.h"
#include "combat/hit_sides.h"
#include "combat/skills.h"
#include "core/math/math_constants.h"
#include "core/table/number.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "shell/system_data.h"

namespace {

// Cached animations the tick compares with (the actor core's order).
constexpr int32_t kAnimRun = 4;
constexpr int32_t kAnimWalk = 7;
constexpr int32_t kAnimHagihagi = 9;
constexpr int32_t kAnimJump = 14;

constexpr uint32_t kKindMonster = 0x4;
constexpr uint32_t kKindFieldObject = 0x8;
constexpr uint32_t kKindItem = 0x10000;
// Four kind bits, the item bit among them: fetching accepts any of them, while the search for
// items looks for the item bit alone.
constexpr uint32_t kKindPieces = 0xF0000;

constexpr int32_t kAbilityWalkExp = 51;
constexpr int32_t kAbilityWalkSp = 52;
constexpr float kLevelCap = 99.0f;
constexpr float kStuckFree = 30.0f;
constexpr float kStuckNoExp = 120.0f;
constexpr int32_t kWalkSp = 150;

constexpr float kFoeMemory = 300.0f;
constexpr float kCalmSheathe = 90.0f;
constexpr float kGaugeShown = 90.0f;
constexpr float kStuckMove = 0.1f;
constexpr float kStuckDistSq = 0.001f;
constexpr float kStuckTimeMax = 127.0f;
constexpr int8_t kStuckTicks = 5;

constexpr uint32_t kNoTargetFlag = 409;
constexpr uint8_t kModeAvoid = 1;
constexpr uint8_t kModeItems = 3;
// Two units wider than the 14 at which a fight may be picked, so a member at the edge does not
// flip between fighting and following.
constexpr float kLeashSq = 256.0f;
constexpr float kSearchSq = 196.0f;
constexpr float kSearchRange = 14.0f;
constexpr float kBossReach = 9999.0f;
constexpr int32_t kVoiceBattleCry = 3;

constexpr float kSeekRaise = 5.0f;
constexpr float kBreakRaise = 0.5f;
constexpr float kItemHeight = 4.0f;
constexpr uint32_t kLineGroups = 3;
constexpr float kFetchSpeed = 1.2f;
constexpr float kLeastReach = 2.0f;
constexpr float kSphereRadius = 0.578f;

float TickStep() { return static_cast<float>(GetFrameStep()); }

uint8_t CommandMode() { return GetSystemData().UByte(kSysCommandMode); }

// HP over the base maximum (parameter 30); a stored HP above the maximum
// is lowered to it. A maximum of 0 or less (bad status data) counts as a
// full ratio rather than a division by zero, and lowers nothing.
float HpRatio(CCharMgr* c, float hp) {
  // The cap changes the stored HP only; the ratio uses the HP passed in, so it can exceed 1 if
  // that was read before the cap.
  const float max = c->GetParam(30);
  if (max <= 0.0f) return 1.0f;
  if (c->status.hp > max) c->status.hp = max;
  return hp / max;
}

// The radius is 18 at the default camera distance and grows in proportion: twice as far out gives
// 36.
float SearchRadius(const GameMain& scene) { return scene.camera.GetDistance() * 18.0f / kCameraDefaultDistance; }

// The horizontal segment from the raised point toward the object, clear of
// the map.
bool LineClear(GameMain& scene, const Vec4& from, const Vec4& to, float raise, bool flat) {
  // Only the start is raised, and the move is the plain difference of the positions, so the end is
  // raised as well. With flat set, the height difference is ignored.
  const Vec4 start = Vec4::Vec4XYZ(from.x, from.y, from.z + raise);
  Vec4 move = Vec4::Vec4XYZ(to.x - from.x, to.y - from.y, flat ? 0.0f : to.z - from.z);
  return scene.TestMapCollision(&start, &move, nullptr, nullptr, kLineGroups, nullptr) == 0;
}

bool HasHitsLeft(CArrangeBase* o, const GameMain& scene) {
  CCharMgr* c = AsCharMgr(o);
  return c != nullptr && HasHarvestLeft(c, scene);
}

// The reach at which a member strikes the object: 2.0, or its first body
// volume's size added to 2.0.
float BreakReach(CCharMgr* object) {
  // An inactive object, or one whose first volume is missing, unflagged or without a node, keeps
  // the plain 2.0.
  float reach = kLeastReach;
  if (object == nullptr || !(object->motion.activityLevel > 0.0f)) return reach;
  ContactLockGuard guard(false);
  if (object->atariCount <= 0 || (object->atariList[0]->flags & 1) == 0) return reach;
  const ModelNode* node = object->atariList[0]->node;
  if (node == nullptr) return reach;
  if ((node->m_attr & (kAttrCollisionSphere | kAttrCollisionCylinder)) != 0) {
    // A stored radius of 2 gives 2 * 0.578 + 2 = 3.156.
    reach = node->m_bsphere.w * kSphereRadius + kLeastReach;
  } else {
    const Vec4& lo = node->m_bbox[0];
    const Vec4& hi = node->m_bbox[1];
    // The longer horizontal side counts in full: a box of 3 by 1 gives a reach of 5.
    reach = std::max(hi.x - lo.x, hi.y - lo.y) + kLeastReach;
  }
  return std::max(reach, kLeastReach);
}

}  // namespace

// Steps 1 to 7 run for whichever character calls this; step 8 returns for those who are neither
// active members nor the guest. CMiren and CPell do their own work first and then end in this
// method, so a target set there is already seen here.
int CPlayer::AIStep(int32_t think) {
  GameMain* scene = GetGameMain();
  CGame* game = scene != nullptr ? scene->game : nullptr;
  if (game == nullptr) return 0;
  const float step = TickStep();

  // 1. A member's dodge chain is held ready.
  if (game->ControlledCharacter != this) {
    dodgeCount = 2;
    dodgeWindow = 1.0f;
  }

  // 2. Foe memory.
  CCharMgr* target = motion.target;
  if (::IsMonster(target)) {
    // Each tick with a living monster as target refills the memory to at least 300. It runs down
    // only while the target is something else, and a foe that died or can't be attacked is
    // forgotten at once.
    if (target->GetParam(2) >= 1.0f) {
      lastFoe = target;
      lastFoeMemory = std::max(kFoeMemory, lastFoeMemory);
    }
  } else if (lastFoe != nullptr) {
    if (lastFoe->GetParam(2) < 1.0f || IsAttackableMonster(this, lastFoe) == 0) lastFoeMemory = 0.0f;
    if (lastFoeMemory <= 0.0f) {
      lastFoe = nullptr;
      lastFoeMemory = 0.0f;
    } else {
      lastFoeMemory -= step;
    }
  }

  // 3. Walking bonuses of the equipment.
  if (memberBlock != nullptr) {
    const int32_t expEvery = memberBlock->equipEffects[kAbilityWalkExp];
    const int32_t spEvery = memberBlock->equipEffects[kAbilityWalkSp];
    const int32_t anim = GetAnimation(-1);
    // A negative index means no animation, so it is ruled out before the comparison with the
    // cached ones.
    const bool walking = anim >= 0 && (anim == cachedAnims[kAnimWalk] || anim == cachedAnims[kAnimRun]);
    const auto tick = static_cast<int32_t>(game->GameTickClock());
    // The test for a positive interval must stand before the modulo, which would otherwise divide
    // by zero.
    if (walking && expEvery > 0 && tick % expEvery == 0) {
      const float level = std::min(GetParam(0), kLevelCap);
      float amount = std::pow(level, 0.975f) * step;
      // Walking against an obstacle earns less: up to 30 the amount is whole, at 40 it is divided
      // by 2, at 120 by 10, and above that it is 0.
      if (blockedMoveCounter > kStuckFree)
        amount = blockedMoveCounter > kStuckNoExp ? 0.0f : amount / ((blockedMoveCounter - kStuckFree) * 0.1f + 1.0f);
      const int32_t member = GetPartyMemberIndex(static_cast<uint32_t>(typeCode));
      if (member >= 0) {
        // A temporary record carries level and amount into AwardExp; its other fields stay zero.
        CharStatus record{};
        record.level = static_cast<int16_t>(level);
        record.experience = amount;
        scene->AwardExp(&record, 1, member);
      }
    }
    if (walking && spEvery > 0) {
      // The interval is halved, so 20 pays every 10 ticks, while 1 halves to 0 and pays nothing.
      const int32_t every = spEvery / 2;
      // The last paid tick belongs to the scene, so several walking members, or two frames within
      // one tick, pay only once.
      if (every >= 1 && tick % every == 0 && tick != scene->lastWalkSpTick) {
        scene->spGauge = std::min(scene->spGauge + kWalkSp, GameMain::kSpGaugeFull);
        scene->lastWalkSpTick = tick;
      }
    }
  }

  // 4.
  ApplyAreaEffects(1);

  // 5. A drawn weapon is sheathed after a long calm wait.
  const int32_t wait = cachedAnims[kAnimWait];
  // Layer 1 has a say only if the model has a node for it; otherwise layer 0 alone must be
  // waiting.
  if (motion.weaponDrawn != 0 && wait >= 0 && layers[0].timedAnim == wait &&
      (motion.layerNode[1] == nullptr || layers[1].timedAnim == wait) && layers[0].animTime > kCalmSheathe &&
      calmTime >= kCalmSheathe)
    ChangeAnimationByName("ANI_DISARM", -1, 1);

  // 6. The skill player control queued.
  if (aiState != AI_SKILL) {
    // The queue lasts for one pass: a skill that is blocked, unknown or can't be paid is cleared
    // below rather than tried again. In the skill state it is left untouched.
    if (queuedSkill > 0 && (GetActFlags() & 0x20) == 0) {
      const SkillRecord* skill = scene->FindSkill(queuedSkill);
      if (skill != nullptr && CanPaySkill(skill) == 1) SkillUse(this, queuedSkill, nullptr);
    }
    queuedSkill = 0;
    queuedSkillObject = nullptr;
  }

  // 7.
  PreThink(think);

  // 8. Only active members and the guest go on.
  int32_t state = 0;
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    if (game->partyChars.entries[m].character != this) continue;
    if (scene->MemberState[m] == kMemberInParty || scene->MemberState[m] == kMemberGuest) {
      state = scene->MemberState[m];
      break;
    }
  }
  if (state == 0) return 0;
  const bool guest = state == kMemberGuest;
  if (guest) motion.weaponDrawn = 0;

  // 9. Leader geometry.
  CCharMgr* leader = followed != nullptr ? followed : game->ControlledCharacter;
  // Without a leader the values of the last tick stay in place; the choices below and the leash
  // read them.
  if (leader != nullptr) {
    leaderVector = leader->GetPos()->Sub(*GetPos());
    leaderDistSqXY = leaderVector.x * leaderVector.x + leaderVector.y * leaderVector.y;
    leaderDistSq = leaderDistSqXY + leaderVector.z * leaderVector.z;
    // 0 means the leader is straight ahead, as the added pi fits a facing of (-sin yaw, -cos yaw).
    leaderBearing = WrapAngle(CalcAngle2D(leaderVector.x, leaderVector.y) + kPi - motion.yaw);
  }

  // 10. Stuck detection, and a detour when stuck too long.
  const Vec4& mv = motion.moveVector;
  const Vec4& vel = motion.lastVelocity;
  auto ease = [&] {
    if (stuckCount > 0) --stuckCount;
    if (blockedMoveCounter > 0.0f) blockedMoveCounter *= 0.5f;
  };
  // Stuck means wanting to move and having speed, yet staying within about 0.03 units of the
  // smoothed position. A character standing still on purpose only lets the counters fall.
  if (std::fabs(mv.x) + std::fabs(mv.y) > kStuckMove && std::fabs(vel.x) + std::fabs(vel.y) > kStuckMove) {
    if (GetPos()->DistSq3(smoothedPos) < kStuckDistSq) {
      ++stuckCount;
      if (blockedMoveCounter < kStuckTimeMax) blockedMoveCounter += step;
    } else {
      ease();
    }
    // Updated after the comparison, so it trails behind: at a steady 0.05 units per tick the gap
    // settles near 0.25, far above the limit.
    smoothedPos = smoothedPos.Scale(0.8f).Add(GetPos()->Scale(0.2f));
  } else {
    ease();
  }
  if (stuckCount > kStuckTicks) {
    stuckCount = 0;
    // The detour is 5 to 14 ticks long, and the first is already counted off below in this same
    // pass.
    detourTicks = static_cast<int8_t>(5 + crt::rand() % 10);
    dodgeYaw = motion.targetYaw + (RandFloat() - 0.5f) * kPi;
  }
  if (detourTicks > 0) --detourTicks;

  // 11.
  if (idleTimerOn != 0) idleTime += step;

  // 12.
  UpdateFollowTrail();

  // 13. Choices.
  if (aiState != AI_SKILL) {
    // The order sets the priorities. A point move comes first and keeps ChooseTarget from starting
    // a fight, the leash can undo a fight chosen in this tick, and items and objects are looked
    // for last.
    StartPointMove();
    if (aiState != AI_FIGHT && !guest) ChooseTarget(0);
    CheckLeash();
    // In the item mode even a fighting member looks for items and objects.
    if (!guest && (aiState != AI_FIGHT || CommandMode() == kModeItems)) {
      SeekItem();
      // Items come before objects: a member already fetching does not look for something to break.
      if (aiState != AI_FETCH_ITEM) SeekBreakable();
    }
  }

  // 14, 15.
  AIMove(guest ? 1 : 0);
  UpdateRegen();

  // 16. Layer 0 follows layer 1 while attacking.
  const int32_t flag = GetActValue();
  // With an attack value of 1 layer 0 joins only if it is merely waiting, so a running step is not
  // cut off; a higher value takes it over regardless.
  if (layers[0].animTime > 1.0f && (flag > 1 || (flag == 1 && wait >= 0 && layers[0].curAnim == wait)))
    RequestAnimation(layers[1].curAnim, 0, 1);

  // 17. The HP gauge stays shown.
  gauge.hpBarTimer = kGaugeShown;

  // 18. Landing ends a jump.
  const int32_t jump = cachedAnims[kAnimJump];
  // Without a cached jump the index is negative and must not be matched against a layer.
  if (motion.grounded != 0 && jump >= 0) {
    if (motion.layerNode[1] != nullptr && layers[1].curAnim == jump) ChangeAnimationByName("ANI_WAIT", 1, 1);
    if (layers[0].curAnim == jump) ChangeAnimationByName("ANI_WAIT", 0, 1);
  }
  return 0;
}

void CPlayer::PreThink(int32_t) {
  // Phase 3 with no attack value left marks the end of a special action. State -1 is the idle
  // value, which CMiren also needs before she searches for an aim.
  if (actionPhase != 3 || GetActValue() != 0) return;
  actionState = -1;
  actionPhase = 0;
  if (GameMain* scene = GetGameMain()) scene->skillChant = 0;
}

void CPlayer::StartPointMove() {
  // Any state gives way to a point move except a skill, since AIStep does not call this during
  // one.
  if (pointMoveOn != 0 && aiState != AI_POINT_MOVE) aiState = AI_POINT_MOVE;
}

void CPlayer::PointMove() {
  GameMain* scene = GetGameMain();
  CGame* game = scene != nullptr ? scene->game : nullptr;
  CCharMgr* leader = followed != nullptr ? followed : game != nullptr ? game->ControlledCharacter : nullptr;
  if (leader != nullptr) {
    const Vec4 d = leader->GetPos()->Sub(pointMoveCentre);
    // It is the leader's distance from the centre that ends the point move, not this character's.
    // The flag falls here, but the state changes only at the end, after one last step.
    if (d.x * d.x + d.y * d.y > pointMoveRadiusSq) pointMoveOn = 0;
  }
  if (aiState != AI_POINT_MOVE) return;
  const Vec4 to = pointMoveTarget.Sub(*GetPos());
  const float dz = to.z * 0.5f;
  // Arrival is judged within about 0.27 units, with height counting half.
  if (to.x * to.x + to.y * to.y + dz * dz < 0.075f) {
    RequestAnimationByName("ANI_WAIT", -1, 1);
  } else {
    const float s = to.x * to.x + to.y * to.y;
    Vec4 dir = Vec4::Vec4XY(to.x, to.y);
    dir.Normalize3();
    motion.moveVector = dir;
    // The turn per tick is limited to half the normal rate, so the yaw swings round instead of
    // jumping.
    const float limit = std::fabs(TickStep() * motion.turnSpeed * GetSpeedScale() * timeScale) * 0.5f;
    const float turn = WrapAngle(CalcAngle2D(dir.x, dir.y) + kPi - motion.yaw);
    motion.yaw = WrapAngle(motion.yaw + std::clamp(turn, -limit, limit));
    TurnMoveVector();
    const float leaderMax = leader != nullptr ? leader->motion.maxSpeed : 0.0f;
    // The value s is a squared distance. Up to 10 the speed falls to s tenths of normal, 5 giving
    // half, but not below 0.3. Beyond 10 it rises, until at 50 the full difference to 1.5 times
    // the leader's maximum is added; both parts meet at normal speed at 10.
    speedOverride = s <= 10.0f ? std::max(s, 3.0f) * motion.maxSpeed * motion.speedFactor * 0.1f
                               : std::min(s - 10.0f, 40.0f) * std::max(0.0f, 1.5f * leaderMax - motion.maxSpeed) *
                                         0.025f +
                                     motion.speedFactor * motion.maxSpeed;
  }
  if (pointMoveOn == 0) aiState = AI_FOLLOW;
}

// A forced call skips the idle timing but still rolls when following; the other conditions hold
// for both kinds.
void CPlayer::ChooseTarget(int32_t forced) {
  GameMain* scene = GetGameMain();
  CGame* game = scene != nullptr ? scene->game : nullptr;
  if (game == nullptr || scene->GetFlag(kNoTargetFlag) != 0) return;
  const float hp = GetParam(2);
  if (hp < 2.0f) return;
  const uint8_t mode = CommandMode();
  if (mode == kModeAvoid || fetchOrder != 0) return;
  const bool monster = ::IsMonster(motion.target);
  // In the item mode an item or object already targeted is not given up for a monster.
  if (mode == kModeItems && motion.target != nullptr && !monster) return;
  // A fight already begun is resumed without a roll, which also returns a member pulled back by
  // the leash to the fight.
  if (monster && engageCount > 0) {
    aiState = AI_FIGHT;
    return;
  }
  if (aiState == AI_FIGHT || aiState == AI_POINT_MOVE) return;

  bool roll = forced != 0 && aiState == AI_FOLLOW;
  if (forced == 0) {
    const auto idle = static_cast<int32_t>(idleTime);
    // Unforced choices happen only while the whole part of the idle time is 10, 20, 30 and so on.
    if (idle < 10 || idle % 10 != 0) return;
    if (aiState == AI_FOLLOW && idleTimerOn == 0) return;
    roll = aiState == AI_FOLLOW;
  }
  if (roll) {
    const float base = scene->stanceTimer2 > 0.0f ? 10000.0f : 10.0f;
    // The fourth root makes low HP count mildly: at full HP the chance is 10, at a sixteenth it is
    // 5. As a roll equal to the chance passes, that is 11 and 6 in 10000. While the stance timer
    // runs, full HP passes every roll.
    const long chance = std::lround(std::pow(HpRatio(this, hp), 0.25f) * base);
    if (crt::rand() % 10000 > chance) return;
  }

  const bool boss = game->currentBoss != nullptr;
  if (!(leaderDistSq < (boss ? kBossReach : kSearchSq))) return;
  CCharMgr* found =
      AsCharMgr(scene->FindVisibleGaugeEnemy(this, boss ? kBossReach : kSearchRange, kKindMonster, 0, 1));
  if (found == nullptr) return;
  // The cry needs an empty foe memory, so it is not repeated when a member soon turns to another
  // monster.
  if (lastFoe == nullptr && ::IsMonster(found) && found->status.sizeClass == 2 &&
      HpRatio(found, found->GetParam(2)) >= 0.95f)
    scene->PlayMemberVoice(typeCode - 1, kVoiceBattleCry);
  motion.target = found;
  aiState = AI_FIGHT;
  // A count above 0 is what later ticks read as an engaged target.
  engageCount = 1;
}

void CPlayer::PullBackOnLeash() {
  if (aiState == AI_FOLLOW || aiState == AI_POINT_MOVE) return;
  const CGame* game = GetGame();
  const bool boss = game != nullptr && game->currentBoss != nullptr;
  // An attack in progress is finished first. Only the state changes; target and count stay, so
  // ChooseTarget may set the fight again next tick, and this must run after it to hold the member
  // back while still too far.
  if (leaderDistSq > (boss ? kBossReach : kLeashSq) && GetActValue() == 0) aiState = AI_FOLLOW;
}

namespace {

// What item and object seeking share: the staggered scan for the object
// nearest the leader and the line to it.
CArrangeBase* SeekNear(CPlayer& self, GameMain& scene, bool (*counts)(CArrangeBase*, const GameMain&)) {
  const CGame& game = *scene.game;
  CCharMgr* leader = self.followed != nullptr ? self.followed : game.ControlledCharacter;
  if (leader == nullptr) return nullptr;
  const auto tick = static_cast<int32_t>(game.GameTickClock());
  if (tick % 4 != 0) return nullptr;
  const uint8_t s = self.aiState;
  if (s == AI_FETCH_ITEM || s == AI_BREAK_OBJECT || s == AI_POINT_MOVE) return nullptr;
  const float r = SearchRadius(scene);
  // A member who has strayed beyond the radius looks for nothing, as the walk would be given up at
  // once.
  if (!(self.leaderDistSqXY <= r * r)) return nullptr;

  const Vec4& at = *leader->GetPos();
  float best = r * r;
  CArrangeBase* found = nullptr;
  const uint32_t count = GetArrangeObjectCount();
  const int32_t slot = std::max(scene.GetPartySlotOfChar(&self), 0);
  // Each scan looks at one fifth of the objects. Scans come every 4 ticks, so for slot 0 ticks 0,
  // 4, 8, 12 and 16 start at 0, 4, 3, 2 and 1 and cover them all; members in other slots start
  // elsewhere.
  for (uint32_t i = static_cast<uint32_t>((tick + slot) % 5); i < count; i += 5) {
    CArrangeBase* o = GetArrangeObject(i);
    if (o == nullptr || !counts(o, scene)) continue;
    const Vec4 d = o->GetPos()->Sub(at);
    if (std::fabs(d.z) > kItemHeight) continue;
    const float distSq = d.x * d.x + d.y * d.y;
    // Distance is measured from the leader, not from the searching member.
    if (!(distSq < best)) continue;
    best = distSq;
    found = o;
    // Half the time the scan ends at an improvement, so the result need not be the nearest.
    if ((crt::rand() & 1) != 0) break;
  }
  if (found == nullptr || !LineClear(scene, *self.GetPos(), *found->GetPos(), kSeekRaise, true)) return nullptr;
  return found;
}

bool IsItem(CArrangeBase* o, const GameMain&) { return (o->kind & kKindItem) != 0; }

bool IsBreakable(CArrangeBase* o, const GameMain& scene) {
  CCharMgr* c = AsCharMgr(o);
  return (o->kind & kKindFieldObject) != 0 && c != nullptr && c->IsHarvestObject() != 0 && HasHitsLeft(o, scene);
}

}  // namespace

void CPlayer::SeekItem() {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || scene->game == nullptr || fetchOrder != 0) return;
  // An engaged target outranks an item unless the item mode is on.
  if (motion.target != nullptr && engageCount > 0 && CommandMode() != kModeItems) {
    aiState = AI_FIGHT;
    return;
  }
  if (CArrangeBase* item = SeekNear(*this, *scene, IsItem)) {
    // Cleared so that the new target is not taken for an engaged one, which would switch the state
    // back to fighting.
    engageCount = 0;
    // The target names the item to walk to; it is never used as a character.
    motion.target = reinterpret_cast<CCharMgr*>(item);
    aiState = AI_FETCH_ITEM;
  }
}

void CPlayer::SeekBreakable() {
  GameMain* scene = GetGameMain();
  // Restricted mode stops the breaking of objects, though not the fetching of items.
  if (scene == nullptr || scene->game == nullptr || fetchOrder != 0 || scene->restrictedMode != 0) return;
  if (motion.target != nullptr && engageCount > 0 && CommandMode() != kModeItems) {
    aiState = AI_FIGHT;
    return;
  }
  if (CArrangeBase* object = SeekNear(*this, *scene, IsBreakable)) {
    engageCount = 0;
    motion.target = AsCharMgr(object);
    aiState = AI_BREAK_OBJECT;
  }
}

namespace {

void GiveUp(CPlayer& self) {
  self.engageCount = 0;
  self.motion.target = nullptr;
  self.aiState = AI_FOLLOW;
  // Needed because fetching runs faster and striking sets the speed to 0; the override would
  // otherwise stay.
  self.speedOverride = self.motion.maxSpeed * self.motion.speedFactor;
}

// Steers the move vector horizontally toward the point; its squared
// horizontal distance.
float HeadFor(CPlayer& self, const Vec4& point) {
  const Vec4 d = point.Sub(*self.GetPos());
  Vec4 dir = Vec4::Vec4XY(d.x, d.y);
  dir.Normalize3();
  self.motion.moveVector = dir;
  self.TurnMoveVector();
  // Height is left out of both the direction and the distance.
  return d.x * d.x + d.y * d.y;
}

}  // namespace

void CPlayer::FetchItem() {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || scene->game == nullptr) return;
  const float r = SearchRadius(*scene);
  auto* item = reinterpret_cast<CArrangeBase*>(motion.target);
  // The radius binds only a fetch the member chose itself; in another state the distance to the
  // leader is not checked.
  if (item == nullptr || (item->kind & kKindPieces) == 0 || (aiState == AI_FETCH_ITEM && !(leaderDistSqXY <= r * r))) {
    GiveUp(*this);
    return;
  }
  const auto tick = static_cast<int32_t>(scene->game->GameTickClock());
  // The line is tested on every fourth tick value only, so a blocked item may be approached for a
  // few ticks before it is given up.
  if (tick % 4 == 0 && !LineClear(*scene, *GetPos(), *item->GetPos(), kSeekRaise, true)) {
    GiveUp(*this);
    return;
  }
  HeadFor(*this, *item->GetPos());
  speedOverride = motion.maxSpeed * motion.speedFactor * kFetchSpeed;
}

void CPlayer::BreakObject() {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || scene->game == nullptr) return;
  const int32_t hagi = cachedAnims[kAnimHagihagi];
  // While this animation plays, the object is neither approached nor struck, nor is the target
  // given up.
  if (hagi >= 0 && GetAnimation(-1) == hagi) return;
  const float r = SearchRadius(*scene);
  CCharMgr* object = motion.target;
  // The kind must match exactly here, whereas the search accepts any object with that bit set.
  if (object == nullptr || object->kind != kKindFieldObject ||
      (aiState == AI_BREAK_OBJECT && !(leaderDistSqXY <= r * r)) || !HasHitsLeft(object, *scene)) {
    GiveUp(*this);
    return;
  }
  const auto tick = static_cast<int32_t>(scene->game->GameTickClock());
  if (tick % 4 == 0 && !LineClear(*scene, *GetPos(), *object->GetPos(), kBreakRaise, false)) {
    GiveUp(*this);
    return;
  }
  const float distSq = HeadFor(*this, *object->GetPos());
  const float reach = BreakReach(object);
  // Both sides are squared, so a reach of 3 is compared as 9; outside it the member keeps walking
  // at normal speed.
  if (!(distSq < reach * reach)) {
    speedOverride = motion.maxSpeed * motion.speedFactor;
    return;
  }
  StartAttack();
  const Vec4& mv = motion.moveVector;
  // The yaw snaps to the object without a turn limit. It is taken from the move vector, so it must
  // be set before that vector is replaced below.
  motion.yaw = motion.targetYaw = WrapAngle(CalcAngle2D(mv.x, mv.y) + kPi);
  Vec4 facing = Vec4::Vec4XYZ(-std::sin(motion.yaw), -std::cos(motion.yaw), 0.0f);
  motion.moveVector = facing;
  // The speed is kept and only its direction turned to the new facing, so no sideways drift
  // remains.
  const float speed = std::sqrt(motion.lastVelocity.x * motion.lastVelocity.x +
                                motion.lastVelocity.y * motion.lastVelocity.y);
  motion.lastVelocity.x = facing.x * speed;
  motion.lastVelocity.y = facing.y * speed;
  layers[0].attackFlag = 1;
  // The larger value is kept, so a stronger attack flag already set is not lowered.
  attackFlagAny = std::max<uint8_t>(attackFlagAny, 1);
  if (!(scene->stanceTimer2 > 0.0f)) engageCount = 0;
  speedOverride = 0.0f;
}
