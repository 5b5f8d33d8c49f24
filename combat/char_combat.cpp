// The generic think step of every character without its own: balloons
// over event characters, the geometry toward the target, a monster's water
// tracking and perception machine (wandering, sight, losing the target,
// facing and the movement order), the locomotion animation and the own
// script routine.
// The parameter query: every combat number of a character by index, with
// its bonuses, rates, equipment, memory-battle rule and caps.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/char_mgr.h"
#include "chardef/action_script.h"
#include "combat/cached_anims.h"
#include "actor/move_common.h"
#include "combat/think_step.h"
#include "core/math/math_constants.h"
#include "core/table/number.h"
#include "effect/emotion_balloon.h"
#include "enemy/core/monster.h"
#include "menu/memory_battle.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "script/statement.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr uint32_t kKindMonster = 4;
constexpr uint32_t kKindSkipped = 8;
// A mask tested with &, whereas kKindMonster is compared for equality.
constexpr uint32_t kKindsWithOrders = 2 | 4;
constexpr int32_t kBalloonPeriod = 50;
constexpr int32_t kBalloonFrameTicks = 5;
constexpr int32_t kBalloonLoops = 6;
// Monsters never notice anyone by sight on this map.
constexpr int32_t kBlindMap = 735;
constexpr uint32_t kSightEvery = 10;
constexpr uint32_t kPlaySuspendsLocomotion = 0x2;
constexpr float kFloatDepth = 0.1f;
// The wander timer: 1 to 999 walking, 1000 and above resting, the last 16
// values of the word (negative when signed) choosing a new wander point.
constexpr uint32_t kWanderRest = 1000;
constexpr uint32_t kWanderPick = 0xFFFFFFF0u;
constexpr uint32_t kFacingRelease = 30;

struct BalloonFrames {
  int32_t first, last;
};
BalloonFrames FramesOf(int32_t kind) {
  switch (kind) {
    case 0:
    case 3: return {60, 61};
    case 1: return {62, 63};
    case 2: return {52, 53};
    default: return {-1, -1};
  }
}

// A flag number of -1 switches that test off: no condition to meet, or nothing that blocks.
bool CueApplies(const CGame& game, const CCharMgr::BalloonCue& e) {
  const bool required = e.conditionFlag == -1 || game.flags.GetFlag(static_cast<uint32_t>(e.conditionFlag)) != 0;
  const bool blocked = e.blockFlag != -1 && game.flags.GetFlag(static_cast<uint32_t>(e.blockFlag)) != 0;
  return required && !blocked;
}

// Counts the applicable cues first, then walks the list again to the one whose turn it is. Both
// passes must use the same end mark (condition flag 0) and the same test, or the index would point
// at another cue.
void ShowBalloonCue(CCharMgr& c, CGame& game, GameMain& scene) {
  int32_t n = 0;
  for (const CCharMgr::BalloonCue& e : c.BalloonCues) {
    if (e.conditionFlag == 0) break;
    if (CueApplies(game, e)) ++n;
  }
  // Also keeps the modulo below from dividing by zero.
  if (n == 0) return;
  const int32_t t = TruncToInt(game.GameTickClock());
  // A single cue is set again on each call; several cues change over only on ticks divisible by
  // 50.
  if (n != 1 && t % kBalloonPeriod != 0) return;
  // With three applicable cues, tick 100 gives 2 % 3 = 2, the third of them; tick 150 gives 0, the
  // first again.
  int32_t pick = (t / kBalloonPeriod) % n;
  for (const CCharMgr::BalloonCue& e : c.BalloonCues) {
    if (e.conditionFlag == 0) break;
    if (!CueApplies(game, e)) continue;
    if (pick-- != 0) continue;
    const BalloonFrames f = FramesOf(e.balloon);
    // An unknown kind shows nothing.
    if (f.first >= 0)
      EmoBalloonSet(&scene.balloons, &c, 0.0f, 0.0f, f.first, f.last, kBalloonFrameTicks, n > 1 ? kBalloonLoops : 0,
                    0, 1.0f, 1, 1);
    return;
  }
}

// Without a head node the character's own position stands in, so the water test still has a height
// to compare.
Vec4 HeadPosition(const CCharMgr& c) {
  if (c.xform.headNode == nullptr) return c.motion.position;
  Vec4 at{};
  c.xform.headNode->m_world.GetTranslation(at);
  return at;
}

// Rebuilds the water state from zero on each call. Three cases follow: at or above the surface,
// head under it, and wading between the two.
void TrackWater(CMonster& m, GameMain& scene) {
  Vec4& at = m.motion.position;
  const float surface = scene.GetGroundHeight(&at);
  m.surfaceHeight = surface;
  m.waterState = 0;
  if (surface <= at.z) {
    // Requires ground contact, so a monster in mid-air above water does not overwrite its last dry
    // spot.
    if (m.motion.grounded != 0) m.lastDryPos = at;
    return;
  }
  if (surface >= HeadPosition(m).z) {
    m.waterState = kWaterIn | kWaterSubmerged;
    m.lastSubmergedPos = at;
  } else {
    if (m.ai.settings.waterBehaviour == 1) {
      m.motion.grounded = 1;
      // Moves 5% of the way up to the floating height per step. With the surface at 10 and z at
      // 8.9 the goal is 9.9, and z becomes 0.495 + 8.455 = 8.95. A submerged monster took the
      // branch above and is not lifted here.
      if (at.z < surface - kFloatDepth) at.z = 0.05f * (surface - kFloatDepth) + 0.95f * at.z;
    }
    m.waterState = kWaterIn;
  }
  if (m.ai.settings.waterBehaviour == 2) m.waterState |= kWaterSwimming;
}

void ClearMoveTurn(CCharMgr& c) { c.motion.locomotion &= ~(kLocoMove | kLocoTurn); }

// One step of idle roaming around the home point: rest, pick a point, walk to it, rest again. The
// order timer doubles as the state, so its value ranges must not overlap.
void Wander(CMonster& m) {
  CharMotion& mo = m.motion;
  if (mo.propByte == 1) {
    ClearMoveTurn(m);
    return;
  }
  // A reference into the order block. This function writes new values on state changes but does
  // not count the timer down.
  uint32_t& t = m.thinkState.order.timer;
  if (t == 0) {
    // Gives 1015 to 1074, which lies in the resting range.
    t = 1015 + static_cast<uint32_t>(crt::rand() % 60);
    return;
  }
  if (t >= kWanderRest && t < kWanderPick) {
    ClearMoveTurn(m);
    // The end of the rest jumps to the top of the word, so the next call lands in the picking
    // range instead of sliding into the walking values below 1000.
    if (t == kWanderRest) t = 0xFFFFFFFFu;
    return;
  }
  if (t >= kWanderPick) {
    const float length = 2.0f + 4.0f * RandFloat();
    const float angle = kTwoPi * RandFloat();
    // Measured from home and not from the current position, so successive picks cannot drift away.
    m.targetPoint = m.homePoint.Add(Vec4::Vec4XYZ(-length * std::sin(angle), length * std::cos(angle), 0.0f));
    // Gives 60 to 209, a walking value; the walk itself begins on the next call.
    t = 60 + static_cast<uint32_t>(crt::rand() % 150);
    return;
  }
  const Vec4& at = mo.position;
  const float dx = m.targetPoint.x - at.x;
  const float dy = m.targetPoint.y - at.y;
  // On the point already: stand still and leave the timer as it is, so the rest of the walking
  // time is spent waiting.
  if (std::fabs(dx) + std::fabs(dy) <= 0.05f) {
    ClearMoveTurn(m);
    return;
  }
  mo.moveVector = Vec4::Vec4XYZ(dx, dy, 0.0f);
  const Vec4& v = mo.lastVelocity;
  // Compares what the motion claims (speed and last velocity) with the change of position below;
  // claiming to move without having moved means blocked.
  const bool moving = !(mo.currentSpeed < 0.001f || std::fabs(v.x) + std::fabs(v.y) < 0.01f);
  const bool moved = std::fabs(at.x - mo.previousPosition.x) + std::fabs(at.y - mo.previousPosition.y) > 0.0001f;
  if (moving && !moved) {
    // Pushing against something: give up this point and rest.
    mo.moveVector = Vec4::Vec4XYZ(v.x * -0.001f, v.y * -0.001f, v.z * -0.001f);
    m.targetPoint = at;
    t = 1015 + static_cast<uint32_t>(crt::rand() % 60);
    ClearMoveTurn(m);
  } else {
    const float px = m.targetPoint.x - mo.previousPosition.x;
    const float py = m.targetPoint.y - mo.previousPosition.y;
    // The product of the offsets from the previous and the current position catches both arrival
    // and overshoot. From 0.8 to 0.6 away gives 0.48, arrived; from 1 before to 0.5 past gives
    // -0.5, arrived too. Timer 0 then starts a new rest.
    if (px * mo.moveVector.x + py * mo.moveVector.y < 0.75f) {
      ClearMoveTurn(m);
      t = 0;
    } else {
      mo.moveVector.Normalize3();
      mo.locomotion = (mo.locomotion | kLocoMove) & ~(kLocoRun | kLocoTurn);
    }
  }
  // Runs for all three outcomes above. After a blocked step the vector is the reversed velocity,
  // so the monster turns away from the obstacle.
  mo.targetYaw = HeadingOf(mo.moveVector.x, mo.moveVector.y);
  m.TurnMoveVector();
  mo.runFlag = 0;
}

// Cheap refusals come first and the map collision test last, since it is the costly one. A success
// only sets the alert state; AlertStep acts on it in the next step.
void SightTest(CMonster& m, const ThinkGeometry& g, const CGame& game, const GameMain& scene) {
  // Spreads the tests over the steps: a monster with phase 13 looks when its counter is 3, 13, 23
  // and so on.
  if (m.thinkState.updateCounter % kSightEvery != m.thinkPhase % kSightEvery) return;
  if (scene.mapNumber == kBlindMap || g.target == nullptr) return;
  const CharMotion& mo = m.motion;
  if (std::fabs(g.relAngle) > mo.viewAngle) return;
  if (!(g.distSq3 < mo.reactionDistance * mo.reactionDistance)) return;
  // Outside a boss fight a monster too far from home notices nobody.
  if (game.currentBoss == nullptr && m.homePoint.DistSq3(mo.position) > mo.actionRange * mo.actionRange) return;
  const Vec4 up = Vec4::Vec4XYZ(0.0f, 0.0f, 1.0f);
  // The second argument is a displacement, so the line runs from 1 above the monster to 2 above
  // the target.
  if (SegmentHits(mo.position.Add(up), g.toTarget.Add(up), SightMask(m)) != 0) return;
  m.thinkState.alertState = kAlertNoticed;
}

// Calls the selected custom behaviour. While it returns nonzero, both timers are held and the
// selector stays, so it runs again next step; on 0 the timers are released and the selector is
// cleared. Without a selected hook the timers are left alone.
void RunHook(CCharMgr& c) {
  ThinkBlock& s = c.thinkState;
  int32_t held = 0;
  switch (s.hookSelector) {
    case 1: held = c.CustomBehaviour1(); break;
    case 2: held = c.CustomBehaviour2(); break;
    case 3: held = c.CustomBehaviour3(); break;
    case 4: held = c.CustomBehaviour4(); break;
    default: return;
  }
  if (held != 0) {
    s.facingTimer = s.order.timer = kHoldForever;
  } else {
    s.facingTimer = s.order.timer = 0;
    s.hookSelector = 0;
  }
}

void TurnPendingToward(CCharMgr& c, float heading) {
  CharMotion& mo = c.motion;
  const float limit = static_cast<float>(GetFrameStep()) * mo.speedScale * mo.turnSpeed * c.timeScale;
  // Wrapping the difference picks the shorter way round: from 3.0 to -3.0 the raw -6.0 becomes
  // about 0.28. A limit of 0.1 then turns the pending yaw to 3.1.
  float d = WrapAngle(heading - mo.savedYaw);
  if (std::fabs(d) > limit) d = std::copysign(limit, d);
  mo.savedYaw = WrapAngle(mo.savedYaw + d);
}

// Turns the pending yaw instead of the body's yaw. Setting savedYawSet makes MeasureTarget and
// PlayLocomotion use the pending one. Called after RunHook, so timers written by the hook count in
// the same step.
void Face(CMonster& m, const ThinkGeometry& g) {
  CharMotion& mo = m.motion;
  ThinkBlock& s = m.thinkState;
  mo.savedYawSet = 1;
  switch (s.facingMode) {
    case kFacingHold: break;
    case kFacingTarget:
      if (g.target != nullptr) TurnPendingToward(m, HeadingOf(g.toTarget.x, g.toTarget.y));
      break;
    case kFacingPoint:
      TurnPendingToward(m, HeadingOf(m.facingDirection.x, m.facingDirection.y));
      break;
    default: mo.savedYaw = mo.yaw; break;
  }
  if (s.facingTimer == 0) {
    // Holding and target facing are handed to the body when they run out. Point facing is not, and
    // the free mode then resets the pending yaw to the body's.
    if (s.facingMode == kFacingHold || s.facingMode == kFacingTarget) mo.yaw = mo.savedYaw;
    s.facingMode = kFacingFree;
    s.facingTimer = kFacingRelease;
  } else if (s.facingTimer < kHoldForever) {
    --s.facingTimer;
  }
}

// True when the order ended the step.
bool EngagedStep(CMonster& m, const ThinkGeometry& g) {
  CharMotion& mo = m.motion;
  ThinkBlock& s = m.thinkState;
  // Counts consecutive steps without contact; one step inside both limits clears the count. Giving
  // up takes effect in the next step, and the hook, facing and order below still run in this one.
  if (std::fabs(g.relAngle) > mo.blindAngle || g.distSq3 > mo.loseSightDistance * mo.loseSightDistance) {
    if (++s.loseCounter > mo.loseSightTime) s.alertState = kAlertGiveUp;
  } else {
    s.loseCounter = 0;
  }
  UpdateChaseTrail(m, g);
  RunHook(m);
  Face(m, g);
  // Order code 0 means none was given, so the default order runs.
  const int32_t code = s.order.code != 0 ? s.order.code : s.order.defaultCode;
  return RunMovementOrder(m, g, code);
}

// True when the order ended the step.
bool AlertStep(CCharMgr& c, CMonster* m, const ThinkGeometry& g, const CGame& game, const GameMain& scene) {
  ThinkBlock& s = c.thinkState;
  CharMotion& mo = c.motion;
  // The fallthroughs let one step pass through several states: a new character records its home,
  // is reset and idles at once, and a noticed target is engaged without a lost step.
  switch (s.alertState) {
    case kAlertNew:
      if (m != nullptr) {
        m->homePoint = mo.position;
        m->DroppedItemCount() = 0;
      }
      [[fallthrough]];
    case kAlertReset:
    case kAlertGiveUp:
      s.alertState = kAlertIdle;
      s.facingMode = kFacingFree;
      s.facingTimer = 0;
      // Hands the pending yaw to the body before dropping it, so the character does not snap back
      // to an older facing.
      if (mo.savedYawSet != 0) {
        mo.yaw = mo.savedYaw;
        mo.savedYawSet = 0;
      }
      s.hookSelector = 0;
      if ((c.kind & kKindsWithOrders) != 0) {
        s.order.timer = 0;
        c.objFlags.turnCounter = 0;
        c.objFlags.aiFraction = 1.0f;
      }
      [[fallthrough]];
    case kAlertIdle:
      if (m != nullptr) {
        Wander(*m);
        SightTest(*m, g, game, scene);
      }
      return false;
    case kAlertNoticed:
      s.alertState = kAlertEngaged;
      if (m != nullptr) {
        ClearChaseTrail(*m, g);
        s.order.timer = 0;
        c.objFlags.turnCounter = 0;
      }
      [[fallthrough]];
    // Characters that are not monsters have no engaged behaviour and go on to locomotion and their
    // script.
    case kAlertEngaged: return m != nullptr && EngagedStep(*m, g);
    case kAlertChanting: c.UpdateChant(); return false;
    case kAlertChantDone:
      s.alertState = kAlertEngaged;
      s.order.code = 0;
      s.order.timer = 0;
      return false;
    default: return false;
  }
}

void PlayLocomotion(CCharMgr& c) {
  CharMotion& mo = c.motion;
  mo.runFlag = static_cast<uint8_t>(mo.locomotion & kLocoRun);
  int32_t anim = c.cachedAnims[kAnimWait];
  constexpr int32_t kRun = 4;
  constexpr int32_t kWalk = 7;
  if ((mo.locomotion & kLocoMove) != 0) {
    anim = c.cachedAnims[mo.runFlag != 0 ? kRun : kWalk];
  } else if ((mo.locomotion & kLocoTurn) != 0) {
    // The turning side is judged from the yaw in use; the body's yaw can lag behind while a
    // pending one is set.
    const float inUse = mo.savedYawSet != 0 ? mo.savedYaw : mo.yaw;
    const float d = WrapAngle(mo.targetYaw - inUse);
    anim = c.cachedAnims[d > 0.0f ? kAnimRotateR : (d < 0.0f ? kAnimRotateL : kRun)];
  }
  // A kind without the animation plays nothing new.
  if (anim >= 0) c.RequestAnimation(anim, -1, 1);
  // A character stands still during any action other than an attack.
  constexpr int32_t kLocomotionAnims = 5;
  // Slots 4 to 8 count as locomotion, the walk at 7 among them. Checked after the request above,
  // so a walk that was accepted keeps its move vector.
  if (std::strncmp(c.GetAnimationName(0), "ANI_ATK", 7) != 0 &&
      !PlaysOneOf(c, c.GetAnimation(0), kRun, kLocomotionAnims) && c.CanMoveInAction() == 0) {
    mo.moveVector = Vec4{};
    mo.targetYaw = mo.yaw;
  }
}

void RunOwnRoutine(CCharMgr& c) {
  ScriptHandle& routine = c.script;
  // A null body means the routine has finished or was never started.
  if (routine.entryId < 0 || routine.func == nullptr || routine.body == nullptr) return;
  StatementContext& context = routine.context;
  auto* function = static_cast<ScriptFunc*>(routine.func);
  // A routine that never yields would hold the tick: it gets as many
  // statements as an action script does.
  for (int32_t count = 0; count < kActionStatementGuard; ++count) {
    // The returned statement is stored in the handle, so a routine that yields resumes there on
    // the next tick.
    routine.body = ExecStatement(routine.body, function, &context, &c, 0);
    if (routine.body == nullptr || context.continueFlag == 0) break;
  }
}

}  // namespace

float HeadingOf(float dx, float dy) { return WrapAngle(CalcAngle2D(dx, dy) + kPi); }

// Heading 0 looks along negative y, and a quarter turn (kPi / 2) along negative x.
Vec4 FacingDirection(float heading) { return Vec4::Vec4XYZ(-std::sin(heading), -std::cos(heading), 0.0f); }

// Folds an angle of exactly kPi onto -kPi, so that one direction does not have two values.
float WrapHalfOpen(float a) {
  const float w = WrapAngle(a);
  return w >= kPi ? w - kTwoPi : w;
}

// Bit 0x2 is dropped for the state or act flag tested here, and 0x400 for a negative size class:
// 0x45F becomes 0x45D, 0x5F or, with both, 0x5D.
uint32_t SightMask(CCharMgr& c) {
  uint32_t mask = 0x45F;
  if ((c.motion.stateBits & 0x1000) != 0 || (c.GetActFlags() & 0x800000) != 0) mask = 0x45D;
  if (c.status.sizeClass < 0) mask &= ~0x400u;
  return mask;
}

namespace {
uint64_t segmentTests = 0;
}  // namespace

uint64_t ThinkSegmentTests() { return segmentTests; }

// Without a scene nothing is hit, which callers read as a clear line; the test is counted even
// then.
int32_t SegmentHits(const Vec4& start, const Vec4& move, uint32_t mask) {
  ++segmentTests;
  GameMain* scene = GetGameMain();
  return scene != nullptr && scene->TestMapCollision(&start, &move, nullptr, nullptr, mask, nullptr) != 0 ? 1 : 0;
}

ThinkGeometry MeasureTarget(CCharMgr& c) {
  ThinkGeometry g;
  CGame* game = GetGame();
  CCharMgr* controlled = game != nullptr ? game->ControlledCharacter : nullptr;
  // A monster's own target goes first; everything else measures against the controlled character.
  g.target = c.kind == kKindMonster && c.motion.target != nullptr ? c.motion.target : controlled;
  const CharMotion& mo = c.motion;
  g.yawInUse = mo.savedYawSet != 0 ? mo.savedYaw : mo.yaw;
  // The yaw is already filled in, while the remaining fields keep the struct's defaults; callers
  // must check target before using the distances.
  if (g.target == nullptr) return g;
  g.toTarget = g.target->GetPos()->Sub(mo.position);
  g.toTarget.w = 0.0f;
  g.distSq3 = g.toTarget.LengthSq3();
  g.distSq2 = g.toTarget.LengthSq2();
  // The bearing is relative to the facing, with 0 straight ahead, so its absolute value can be
  // held against the view and blind angles.
  g.relAngle = WrapHalfOpen(HeadingOf(g.toTarget.x, g.toTarget.y) - g.yawInUse);
  return g;
}

int CCharMgr::AIStep(int32_t /*think*/) {
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (game == nullptr || scene == nullptr) return 1;
  // Placed before the exits below, so skipped kinds and the controlled character still show their
  // balloons.
  ShowBalloonCue(*this, *game, *scene);
  if ((kind & kKindSkipped) != 0) return 1;
  if (game->ControlledCharacter == this) return 1;

  const ThinkGeometry g = MeasureTarget(*this);
  // Needs both the exact kind and the actual class; otherwise null, and the monster parts are
  // passed over.
  CMonster* monster = kind == kKindMonster ? dynamic_cast<CMonster*>(this) : nullptr;
  if (monster != nullptr) {
    // The rule AI's distance and bearing, on its next step.
    monster->ruleTargetDistSqXY = g.distSq2;
    monster->ruleTargetBearing = g.relAngle;
    TrackWater(*monster, *scene);
  }
  // An order that ended the step has the last word on the motion: neither the locomotion animation
  // nor the script runs after it.
  if (AlertStep(*this, monster, g, *game, *scene)) return 1;

  // The body is not looked at, so a finished routine still keeps the generic locomotion off.
  const bool ownRoutine = script.entryId >= 0 && script.func != nullptr;
  if (!ownRoutine && (game->EventStateBits & kPlaySuspendsLocomotion) == 0) PlayLocomotion(*this);
  RunOwnRoutine(*this);
  return 1;
}

namespace {

constexpr float kPartyParamCap = 9999.0f;
constexpr int32_t kMaxLevel = 99;
constexpr uint32_t kLastParam = 32;

}  // namespace

// Some indices are sums or aliases of others and call this function again, so their parts arrive
// with rates and cap already applied.
float CCharMgr::GetParam(int32_t index) const {
  // A negative index turns into a huge unsigned one and fails the range test.
  const auto i = static_cast<uint32_t>(index);
  if (i > kLastParam) return 0.0f;
  const LevelRecord bonus = BonusRecord(status.bonus);
  // Uses the bonus before the memory battle rule, so the level keeps it there.
  if (i == 0) return static_cast<float>(std::min(status.level + bonus.level, kMaxLevel));
  if (i == 25) return status.experience;
  if (i == 26) return status.money;
  if (i >= 27 && i <= 29) return 0.0f;

  // A memory battle replays a fight with the status alone: the bonus record
  // is left out, the rates and the equipment still count.
  const LevelRecord b = IsMemoryBattle() != 0 ? LevelRecord{} : bonus;
  const GameMain* scene = GetGameMain();
  const bool party = (kind & 1) != 0;
  const int32_t member = scene != nullptr && party ? scene->GetMemberIdOfChar(this) : -1;
  // Guards the scene and array accesses below: without a scene the member is -1 and the equipment
  // counts as 0.
  const bool isMember = member >= 0 && member < kPartyMemberCount;
  float value = 0.0f;
  switch (i) {
    case 1:
      value = GetParam(30);
      // Characters are never const objects; the readers that hold them
      // const still settle the HP under its maximum.
      if (status.hp > value) const_cast<CCharMgr*>(this)->status.hp = value;
      break;
    case 2: value = status.hp + b.hp; break;
    case 7: value = GetParam(31); break;
    case 8: value = GetParam(32); break;
    case 13: value = isMember ? scene->GetEquipStr(member) * (1.0f + statusRates[kRateEquipAttack]) : 0.0f; break;
    case 14: value = isMember ? scene->GetEquipDef(member) * (1.0f + statusRates[kRateEquipDefence]) : 0.0f; break;
    // An equipment value of 50 at rate 0.2 gives 60, and with an own value of 100 the sum is 160.
    // The sum is capped again, so 9000 and 2000 give 9999.
    case 19: value = GetParam(13) + GetParam(7); break;
    case 20: value = GetParam(14) + GetParam(8); break;
    case 30: {
      value = status.maxHp + b.maxHp;
      const int32_t steps = kind == 1 && isMember ? scene->members[member].equipEffects[kEffectMaxHpSteps] : 0;
      // Each step adds 10: three steps raise the maximum by 30.
      if (steps != 0) value += 10.0f * static_cast<float>(steps);
      break;
    }
    // The rate covers the bonus too: (100 + 20) at rate 0.5 gives 180.
    case 31: value = (status.strength + b.strength) * (1.0f + statusRates[kRateAttack]); break;
    case 32: value = (status.defence + b.defence) * (1.0f + statusRates[kRateDefence]); break;
    default: return 0.0f;  // reserved
  }
  // The cap needs a kind of exactly 1, while membership above tests just that bit; other kinds can
  // exceed 9999.
  return kind == 1 ? std::min(value, kPartyParamCap) : value;
}
