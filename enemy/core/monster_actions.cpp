// The action opcodes every monster acts by (motions, death attacks,
// movement orders, warps, turns, target choices and styles), the queue the
// bosses run them from one per free tick, and the boss camera.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actor/move_common.h"
#include "core/math/math_constants.h"
#include "core/table/number.h"
#include "enemy/core/monster.h"
#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "script/expr/expr_eval.h"
#include "shell/frame_step.h"

namespace {

// Turns numbered actions into monster state: an opcode either requests an animation, writes a
// movement order, or changes the target or facing. PlanActions or other callers fill the queue
// through PushAction, and RunActionQueue starts the next entry once the movement order and the act
// value are both clear. ExecAction does the work for queued entries, for ExecActionNow, which
// skips the queue, and for rules whose words are still expressions. The pieces meet in
// thinkState.order, motion and work, so a started action is finished by whatever later consumes
// those fields. SetBossCamera stands apart and only fills a camera block.
constexpr float kDegree = 0.0174533f;
constexpr int32_t kLastOpcode = 83;

// Orders the opcodes give (the think step carries them out).
constexpr int32_t kOrderApproach = 1;
constexpr int32_t kOrderStand = 2;
constexpr int32_t kOrderFace = 3;
constexpr int32_t kOrderRetreat = 4;
constexpr int32_t kOrderGoTo = 7;
constexpr int32_t kOrderWarp = 8;
constexpr int32_t kOrderTurn = 9;
constexpr int32_t kOrderCircle = 10;
constexpr int32_t kOrderKeepDistance = 11;
constexpr int32_t kOrderAhead = 12;

// A follow-up mode gives the default order at least this long.
constexpr uint32_t kFollowUpTicks = 2;
constexpr uint32_t kReleaseFacingTicks = 30;
constexpr float kKeepBandDefault = 0.5f;
constexpr float kNoHp = 999999.0f;

// Map groups a warp must not cross; "@CT_" stays out for characters that
// pass it.
constexpr uint32_t kWarpMask = 0x45F;
// Differs from kWarpMask in the single bit 0x2, the "@CT_" group.
constexpr uint32_t kWarpMaskPassCT = 0x45D;
constexpr uint32_t kStatePassCT = 0x1000;
constexpr uint32_t kActPassCT = 0x800000;
// Two separate bits; either one alone lets opcode 50 skip its collision test.
constexpr uint32_t kStateWarpFree = 0x4040;

// The party slot each target-slot opcode picks: 56..62 slots 0..6, 64
// slot 8 (63 picks none).
constexpr int32_t kSlotOpcodeFirst = 56;
constexpr int32_t kSlotOpcodeLast = 64;

float ToTicks(double step) { return static_cast<float>(step); }

// v turned about the vertical axis: (x cos a - y sin a, x sin a + y cos a).
Vec4 Turned(float x, float y, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return Vec4::Vec4XYZ(x * c - y * s, x * s + y * c, 0.0f);
}

// A point at distance d from the base, at angle a from the +y axis.
Vec4 Beside(const Vec4& base, float d, float a) { return base.Add(Turned(0.0f, d, a)); }

// The evaluator hands back the user pointer it was given, so it must be the CCharMgr that
// RuleWordOf passes; any other type would break the cast.
int32_t SymbolOfMonster(const char* name, ScriptValue* out, void* user, uint32_t length) {
  return EvalCharSymbol(name, static_cast<int32_t>(length), out, static_cast<CCharMgr*>(user));
}

uint32_t WarpMask(CCharMgr& c) {
  return (c.motion.stateBits & kStatePassCT) != 0 || (c.GetActFlags() & kActPassCT) != 0 ? kWarpMaskPassCT
                                                                                           : kWarpMask;
}

// The segment from the monster to the point, carried on by twice its body
// radius, against the map.
bool SegmentBlocked(CCharMgr& c, GameMain& scene, const Vec4& point) {
  const Vec4& from = *c.GetPos();
  Vec4 d = point.Sub(from);
  d.w = 0.0f;
  Vec4 unit = d;
  unit.Normalize3();
  // The second argument of TestMapCollision is a displacement from the start, not an end point,
  // unlike the one MapHitCapsule takes in SweepBlocked.
  const Vec4 segment = d.Add(unit.Scale(2.0f * c.motion.mapCollisionSize));
  return scene.TestMapCollision(&from, &segment, nullptr, nullptr, WarpMask(c), nullptr) != 0;
}

// A sphere of the monster's size swept to the point.
bool SweepBlocked(CCharMgr& c, GameMain& scene, const Vec4& point) {
  // The 0.1 widens the swept body a little beyond its scaled size: scale 2 and radius 1.5 give
  // 3.1.
  const float radius = c.motion.modelScaleH * c.motion.mapCollisionSize + 0.1f;
  return scene.MapHitCapsule(c.GetPos(), &point, radius, &c, WarpMask(c), nullptr, nullptr, nullptr, 1) != 0;
}

// A rule's word: its expression evaluated for the monster, its symbols
// looked up in the monster's AI script.
float RuleWordOf(const uint8_t* expr, CCharMgr* monster) {
  ScriptValue value{};
  EvalExpr(&value, expr, monster, SymbolOfMonster, monster, kRuleExprBytes);
  return value.AsFloat();
}

}  // namespace

int32_t RequestEffectOn(CCharMgr& owner, int32_t id, const Mat44* matrix) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return -1;
  // The effect is placed by exactly one of the two: the matrix if there is one, otherwise the
  // owner's position.
  const Vec4* at = matrix == nullptr ? &owner.motion.position : nullptr;
  return scene->RequestEffect(id, at, nullptr, nullptr, matrix, nullptr, nullptr, nullptr, &owner, nullptr, &owner);
}

// Comparisons are strict, so of members with equal HP the earlier slot wins. The highest search
// starts from 0 and therefore skips members at zero HP; null comes back when no slot qualifies.
CCharMgr* PartyMemberByHp(CGame& game, bool lowest) {
  CCharMgr* best = nullptr;
  float bound = lowest ? kNoHp : 0.0f;
  for (int32_t slot = 0; slot < kPartyMemberCount; ++slot) {
    CCharMgr* c = game.partyChars.entries[slot].character;
    if (c == nullptr) continue;
    const float hp = c->GetParam(2);
    if (lowest ? hp < bound : hp > bound) {
      bound = hp;
      best = c;
    }
  }
  return best;
}

void CMonster::ExecAction(const MonsterAIRule* rule, int32_t useGivenWords, float w1, float w2, float w3, float w4,
                          float w5) {
  if (rule == nullptr) return;
  // Written before the opcode is checked, so even an opcode that does nothing replaces the rest
  // time.
  work.ruleRestTimer = static_cast<float>(rule->restTime);
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  // The target, or the controlled character when there is none. It can still be null, which is why
  // the cases using it test it first.
  CCharMgr* subject = motion.target != nullptr ? motion.target : (game != nullptr ? game->ControlledCharacter : nullptr);
  if (useGivenWords == 0) {
    w1 = RuleWordOf(rule->args[0], this);
    w2 = RuleWordOf(rule->args[1], this);
    w3 = RuleWordOf(rule->args[2], this);
    // Rules carry only three expressions. Zero means "leave the speed alone" in factors, so a
    // rule's approach or go-to order keeps the current speeds.
    w4 = w5 = 0.0f;
  }
  const int32_t op = rule->opcode;
  if (op < 1 || op > kLastOpcode) return;
  const int32_t param = rule->parameter;
  MovementOrder& order = thinkState.order;
  const Vec4& own = *GetPos();
  char name[24];

  // The speed factors most orders take from w4 and w5.
  const auto factors = [&](float move, float turn) {
    if (move != 0.0f) motion.maxSpeed *= move;
    if (turn != 0.0f) motion.turnSpeed *= turn;
  };
  // Moving forward, running unless the walk flag is set.
  const auto runBits = [&] {
    motion.locomotion = (motion.locomotion | kLocoMove) & ~kLocoTurn;
    if (order.walkFlag == 0)
      motion.locomotion |= kLocoRun;
    else
      motion.locomotion &= ~kLocoRun;
  };
  const auto give = [&](int32_t code) {
    order.code = code;
    // The signed parameter is converted to unsigned, so -1 would become 4294967295 ticks.
    order.timer = static_cast<uint32_t>(param);
  };
  const auto aim = [&](CCharMgr* target) {
    motion.target = target;
    work.targetHold = param;
  };

  if (op <= 24) {
    std::snprintf(name, sizeof name, "ANI_ATK%d", op);
    RequestAnimationByName(name, -1, 1);
    return;
  }
  if (op <= 29) {
    std::snprintf(name, sizeof name, "ANI_UNI%d", op - 24);
    RequestAnimationByName(name, -1, 1);
    return;
  }
  if (op <= 37) {
    // Opcodes 30 to 37 give n = 1 to 8 and use record n - 1. DeathAttack numbers its records the
    // same way, so opcode 30 plays ANI_DEATHATK1_S now and record 0 later fires ANI_DEATHATK1.
    const int32_t n = op - 29;
    std::snprintf(name, sizeof name, "ANI_DEATHATK%d_S", n);
    RequestAnimationByName(name, -1, 1);
    DeathAttackRecord& r = work.deathAttacks[n - 1];
    // A parameter of zero or less makes the attack fire on the next DeathAttack check, before any
    // damage is weighed.
    r.timeLeft = r.timeLimit = static_cast<float>(param);
    r.damageThreshold = TruncToInt(w2);
    r.hitThreshold = static_cast<int16_t>(TruncToInt(w3));
    r.partIndex = static_cast<int8_t>(TruncToInt(w1));
    r.armed = 1;
    // Clears the count the thresholds are compared with, so damage dealt before arming does not
    // help break the attack. Part -1 means the whole body.
    ResetDamageCount(r.partIndex);
    lastArmedDeathAttack = &r;
    return;
  }
  if (op >= kSlotOpcodeFirst && op <= kSlotOpcodeLast && op != 63) {
    if (game == nullptr) return;
    CCharMgr* member = game->partyChars.entries[op - kSlotOpcodeFirst].character;
    // An empty slot falls back to the controlled character, so the opcode still aims at someone
    // while one is set.
    aim(member != nullptr ? member : game->ControlledCharacter);
    return;
  }

  switch (op) {
    case 38: RequestAnimationByName("ANI_STEP_B", -1, 1); break;
    case 39: RequestAnimationByName("ANI_STEP_F", -1, 1); break;
    case 40: RequestAnimationByName("ANI_STEP_R", -1, 1); break;
    case 41: RequestAnimationByName("ANI_STEP_L", -1, 1); break;
    case 42: RequestAnimationByName("ANI_GUARD", -1, 1); break;
    case 43:
      runBits();
      give(kOrderApproach);
      order.p[0] = w1;
      order.p[1] = w2;
      order.p[2] = w3;
      factors(w4, w5);
      break;
    case 44:
      motion.locomotion &= ~(kLocoRun | kLocoMove | kLocoTurn);
      give(kOrderStand);
      order.facingHeading = w1;
      break;
    case 45:
      give(kOrderFace);
      motion.locomotion = (motion.locomotion & ~kLocoRun) | kLocoTurn;
      break;
    case 46:
      give(kOrderRetreat);
      order.p[0] = w1;
      break;
    case 47:
      // An absolute heading in degrees; opcode 48 adds its degrees to the present yaw instead.
      order.facingHeading = WrapAngle(w1 * kDegree);
      give(kOrderTurn);
      break;
    case 48:
      order.facingHeading = WrapAngle(motion.yaw + w1 * kDegree);
      give(kOrderTurn);
      break;
    case 49:
    case 51: {
      // Beside the target (49) or the monster itself (51), w1 away, at w2
      // degrees from its facing or at random within |w2|.
      CCharMgr* base = op == 49 ? subject : this;
      if (base == nullptr || scene == nullptr) break;
      const float yaw = base->motion.yaw;
      // With w2 = 90 and yaw 0 the angle is a quarter turn. A negative w2 gives only the width of
      // the random spread, which starts at the base's facing and opens to one side.
      const float a = w2 >= 0.0f ? w2 * kDegree - yaw : -yaw + RandFloat() * std::fabs(w2) * kDegree;
      const Vec4 point = Beside(*base->GetPos(), w1, a);
      // Warping beside another character sweeps the whole body; warping around itself tests only a
      // line. A blocked point drops the warp without a retry, and no order is left behind.
      const bool blocked = op == 49 ? SweepBlocked(*this, *scene, point) : SegmentBlocked(*this, *scene, point);
      if (!blocked) StartWarp(point, param);
      break;
    }
    case 50: {
      if (scene == nullptr) break;
      const Vec4 point = Vec4::Vec4XYZW(w1, w2, w3, 1.0f);
      if ((motion.stateBits & kStateWarpFree) == 0 && SegmentBlocked(*this, *scene, point)) break;
      StartWarp(point, param);
      // Set after StartWarp, and also when a parameter of zero has already moved the monster and
      // left no warp order.
      order.p[0] = w4;
      if (w5 != 0.0f) ChangeAnimationByName("ANI_WARP", -1, 1);
      break;
    }
    case 52:
      if (subject == nullptr) break;
      order.code = kOrderGoTo;
      // The destination is fixed here once, so the order does not follow the subject if it moves
      // on.
      order.destination = Beside(*subject->GetPos(), w1, w2 * kDegree - subject->motion.yaw);
      factors(w4, w5);
      order.timer = static_cast<uint32_t>(param);
      break;
    case 53:
      order.code = kOrderGoTo;
      order.destination = Vec4::Vec4XYZ(w1, w2, 0.0f);
      // Zero leaves p[0] as an earlier order set it.
      if (w3 != 0.0f) order.p[0] = w3;
      factors(w4, w5);
      order.timer = static_cast<uint32_t>(param);
      break;
    case 54:
      order.code = kOrderGoTo;
      order.destination = Beside(own, w1, w2 * kDegree - motion.yaw);
      factors(w4, w5);
      order.timer = static_cast<uint32_t>(param);
      break;
    case 55:
      order.code = kOrderGoTo;
      // An offset along the world axes, whatever way the monster faces; opcode 54 is the one that
      // turns with its yaw.
      order.destination = own.Add(Vec4::Vec4XYZ(w1, w2, w3));
      factors(w4, w5);
      order.timer = static_cast<uint32_t>(param);
      break;
    case 68: aim(GetLeaderChar()); break;
    case 69:
    case 70: {
      if (game == nullptr) break;
      CCharMgr* pick = PartyMemberByHp(*game, op == 69);
      if (pick != nullptr) motion.target = pick;
      // The hold time is renewed even when nobody was picked and the old target stays.
      work.targetHold = param;
      break;
    }
    case 71:
      thinkState.facingMode = kFacingHold;
      thinkState.facingTimer = param == 0 ? kHoldForever : static_cast<uint32_t>(param);
      break;
    case 72:
      thinkState.facingMode = kFacingFree;
      thinkState.facingTimer = kReleaseFacingTicks;
      // Both yaws are set together, so no turn towards an old targetYaw is left over.
      motion.yaw = motion.targetYaw = motion.savedYaw;
      break;
    case 73:
      if (motion.target != nullptr) chantSkill = 0;
      break;
    case 74: SetPos(w1, w2, w3); break;
    case 75: {
      if (subject == nullptr) break;
      runBits();
      give(kOrderCircle);
      order.p[1] = 0.0f;
      const Vec4& at = *subject->GetPos();
      // Adding pi reverses the bearing to the subject into the one from the subject back to the
      // monster, its starting place on the circle. The minus sign brings it to the direction in
      // which yaw counts.
      order.p[0] = -(CalcAngle2D(at.x - own.x, at.y - own.y) + kPi);
      if (w1 > 0.0f)
        order.p[2] = 1.0f;
      else if (w1 < 0.0f)
        order.p[2] = -1.0f;
      else
        order.p[2] = (crt::rand() & 1) == 0 ? 1.0f : -1.0f;
      factors(w2, w3);
      thinkState.facingTimer = static_cast<uint32_t>(param);
      thinkState.facingMode = kFacingTarget;
      break;
    }
    case 76: {
      if (subject == nullptr) break;
      motion.locomotion |= kLocoRun | kLocoMove;
      give(kOrderKeepDistance);
      // With w1 zero the monster keeps the distance it has at this moment.
      order.p[0] = w1 != 0.0f ? w1 : std::sqrt(own.DistSq3(*subject->GetPos()));
      order.p[1] = w2 != 0.0f ? w2 : kKeepBandDefault;
      motion.maxSpeed = motion.baseMaxSpeed;
      if (w3 != 0.0f) motion.maxSpeed *= w3;
      motion.turnSpeed = motion.baseTurnSpeed;
      // The speeds are saved after their factors are applied, so p[2] and p[3] hold the final
      // values for this order.
      order.p[2] = motion.maxSpeed;
      if (w5 != 0.0f) motion.turnSpeed *= w5;
      order.p[3] = motion.turnSpeed;
      thinkState.facingMode = kFacingTarget;
      // One tick more than the order's own timer, so facing the target does not run out before the
      // order.
      thinkState.facingTimer = static_cast<uint32_t>(param) + 1;
      break;
    }
    // Read by runBits when opcode 43 or 75 is given; an order already running keeps its gait.
    case 77: order.walkFlag = 1; break;
    case 78: order.walkFlag = 0; break;
    case 79:
    case 80:
    case 81:
    // Opcodes 79 to 82 select hooks 1 to 4.
    case 82: thinkState.hookSelector = static_cast<uint8_t>(op - 78); break;
    case 83:
      give(kOrderAhead);
      factors(w1, w1);
      break;
    default: break;  // 63 and 65..67 act on nothing
  }
}

// Does no collision test of its own; callers must have accepted the point beforehand.
void CMonster::StartWarp(const Vec4& point, int32_t parameter) {
  MovementOrder& order = thinkState.order;
  if (parameter <= 0) {
    // No time to fade: the monster is simply there.
    SetPosV(&point);
    return;
  }
  order.timer = static_cast<uint32_t>(parameter);
  order.destination = point;
  order.code = kOrderWarp;
  motion.easedValue = 1.0f;
  motion.alphaTarget = 0.0f;
  // Alpha goes from 1 to 0 in half the parameter's steps: 40 gives 0.05, which is twenty steps.
  motion.alphaStep = 2.0f / static_cast<float>(parameter);
}

// Returns the new number of entries, or -1 with nothing stored when the queue is full.
int32_t CMonster::PushAction(uint8_t opcode, uint16_t parameter, float w1, float w2, float w3, float w4, float w5,
                             uint32_t followUp) {
  if (work.queueCount >= kActionQueueSize) return -1;
  MonsterActionEntry& e = work.queue[work.queueCount];
  // The rule keeps signed fields: an opcode of 200 turns into -56 and ExecAction then ignores it,
  // while a parameter above 32767 turns negative.
  e.rule.opcode = static_cast<int8_t>(opcode);
  e.rule.parameter = static_cast<int16_t>(parameter);
  e.words[0] = w1;
  e.words[1] = w2;
  e.words[2] = w3;
  e.words[3] = w4;
  e.words[4] = w5;
  e.followUp = followUp;
  return static_cast<int32_t>(++work.queueCount);
}

void CMonster::ClearActions() {
  work.queueCount = 0;
  work.queueCursor = 0;
  // Wiping an entry also loses a default order it is keeping, which is why RunActionQueue gives
  // that back before it clears.
  for (MonsterActionEntry& e : work.queue) e = MonsterActionEntry{};
}

void CMonster::ExecActionNow(uint8_t opcode, uint16_t parameter, float w1, float w2, float w3, float w4, float w5) {
  // The blank rule has a rest time of 0, so acting at once also resets the rule AI's rest timer.
  MonsterAIRule rule{};
  rule.opcode = static_cast<int8_t>(opcode);
  rule.parameter = static_cast<int16_t>(parameter);
  ExecAction(&rule, 1, w1, w2, w3, w4, w5);
}

// Returns 0 on a tick where a death attack fired or a queued action started, and 1 otherwise.
// Death attacks come first and are checked even while the monster is busy.
int32_t CMonster::RunActionQueue() {
  if (DeathAttack(nullptr) != 0) return 0;
  const float step = ToTicks(GetFrameStep());
  for (float& t : work.countdowns)
    if (t > 0.0f) t = std::max(t - step, 0.0f);
  if (thinkState.order.code != 0 || GetActValue() != 0) return 1;

  if (work.queueCount != 0) {
    MovementOrder& order = thinkState.order;
    if (work.queueCursor > 0 && work.queueCursor <= kActionQueueSize) {
      MonsterActionEntry& previous = work.queue[work.queueCursor - 1];
      // Puts back the default order the last action replaced. This must precede the next action's
      // own swap, which would otherwise save the follow-up as if it were the original default.
      if (previous.holdsDefault != 0) {
        order.defaultCode = static_cast<int32_t>(previous.followUp);
        order.timer = std::max(order.timer, kFollowUpTicks);
        previous.holdsDefault = 0;
      }
    }
    if (work.queueCursor >= work.queueCount) {
      // Runs before the rest time is read and the queue wiped: a restAfterQueue set here counts,
      // but actions pushed here are lost.
      OnQueueDone();
      work.queueRestTimer = work.restAfterQueue;
      ClearActions();
    } else {
      MonsterActionEntry& e = work.queue[work.queueCursor];
      ExecAction(&e.rule, 1, e.words[0], e.words[1], e.words[2], e.words[3], e.words[4]);
      if (e.followUp != 0) {
        // Swaps the two codes, so the entry now stores the old default. With default 2 and
        // follow-up 4, defaultCode becomes 4 and the entry keeps 2 until the next free tick.
        const int32_t replaced = order.defaultCode;
        order.defaultCode = static_cast<int32_t>(e.followUp);
        e.followUp = static_cast<uint32_t>(replaced);
        e.holdsDefault = 1;
        // Has to follow ExecAction, since the action may set the timer itself; here it is only
        // raised to the minimum.
        order.timer = std::max(order.timer, kFollowUpTicks);
      }
      // Called before the cursor moves, so queueCursor still points at the action just started.
      OnActionStart();
      ++work.queueCursor;
      return 0;
    }
  }

  if (work.queueRestTimer > 0.0f) work.queueRestTimer = std::max(work.queueRestTimer - step, 0.0f);
  // A finished queue falls through to here, so with no rest time new actions are planned on the
  // same tick. The exact comparison works because the countdown is clamped to 0.
  if (work.queueRestTimer == 0.0f) PlanActions();
  return 1;
}

void CMonster::ResetDamageCount(int32_t part) {
  if (part == -1)
    ClearCalc();
  else
    ClearPartDamage(part);
}

void CMonster::SetBossCamera(float a1, float a2, float a3, float a4, float a5, int32_t a6, int32_t a7, float a8,
                             int32_t a9, const Vec4* a10, int32_t a11, float /*a12*/, float a13, float /*a14*/,
                             int32_t a15, int32_t a16, int32_t a17, int32_t a18, float a19, float a20, float a21,
                             float a22) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  // Starts zeroed, so slots not filled below reach the camera as 0. Values go in through the float
  // or integer member according to their type, and a8 sits in slot 5, ahead of a6 and a7.
  SpecialCameraBlock block{};
  block.p[0].f = a1;  // distance
  block.p[1].f = a2;  // field of view
  block.p[2].f = a3;  // elevation
  block.p[3].f = a4;  // look-at height
  block.p[4].f = a5;  // yaw
  block.p[5].f = a8;  // largest framing factor
  block.p[6].i = a6;  // yaw from the two points
  block.p[7].i = a7;  // framing
  block.p[8].i = a9;  // transition ticks
  block.p[9].i = a15;
  block.p[23].i = a18;  // yaw limits
  block.p[24].f = a19;
  block.p[25].f = a20;
  block.p[26].f = a21;
  block.p[27].f = a22;
  block.p31 = a10;
  scene->camera.defaultNear = 0.5f;
  // Only the far distance is the caller's; the near one is fixed at 0.5.
  scene->camera.defaultFar = a13;
  scene->camera.SetSpecialMode(a11, a16, a17);
  scene->camera.SetSpecialParam(&block);
}
