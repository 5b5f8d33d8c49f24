/*
 * Runs a boss through two fights, with work variable 33 choosing the branch in set-up, in planning
 * and in the per-tick update. Update steers camera, movement, party members and stun before
 * handing over to the monster update; PlanActions picks the next attack; Think reacts to labels on
 * the motion being played. They meet in shared state: anchorIndex, diveFlag, heldChars with
 * holding, and the countdowns. Variable 33 has to be set before AISetup runs, because HP, part
 * defences and hit boxes are prepared there for one fight or the other.
 */
#include "enemy/boss1/mons_b001.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "actor/char_atari.h"
#include "actor/displacement_lock.h"
#include "actor/move_common.h"
#include "actor/object_factory.h"
#include "actor/player.h"
#include "chardef/object_set.h"
#include "core/math/math_constants.h"
#include "core/sys/sema.h"
#include "core/table/number.h"
#include "enemy/boss2/boss_base.h"
#include "enemy/boss2/boss_kit.h"
#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/motion_clip.h"
#include "platform/crt.h"
#include "shell/frame_step.h"

namespace {

constexpr const char* kMotionNames[CMonsB001::kMotions] = {
    "ANI_SWIM_DASH", "ANI_ATK1", "ANI_ATK2", "ANI_ATK4", "ANI_ATK4B", "ANI_ATK8",
    "ANI_ATK8_3",    "ANI_UNI1", "ANI_UNI2", "ANI_UNI3", "ANI_UNI4"};

// The second fight's attack table: opcode, base weight, cool-down (ticks).
struct Entry {
  // PlanSecondFight adjusts a local copy of the weights on each plan, so the table keeps the base
  // values. A cool-down of 0 leaves an entry free again at once, though the entry used last is
  // still barred from the next draw.
  uint8_t opcode;
  int32_t weight;
  float cooldown;
};
// The row order matters: PlanSecondFight raises and clears weights by row index, and lastEntry and
// work.countdowns use the same index. Moving a row means changing those indices and kDiveEntry
// with it.
constexpr Entry kTable[CMonsB001::kEntries] = {{25, 100, 1200.0f}, {26, 100, 0.0f},   {3, 400, 600.0f},
                                               {4, 400, 300.0f},   {5, 100, 900.0f},  {6, 200, 1200.0f},
                                               {7, 100, 1800.0f},  {8, 300, 3600.0f}};

constexpr int32_t kDiveEntry = 7;
constexpr float kDiveHeldAtStart = 3600.0f;
constexpr float kSwimRadius = 40.1563f;
constexpr float kHigh = -53.17f;
constexpr float kLow = -65.39f;
constexpr float kHeld = 999999.0f;
constexpr int32_t kFeelerEffect = 2001015;
constexpr int32_t kAnimDeadSlot = 0;
constexpr uint32_t kStateUnseizable = 0x8;
constexpr uint32_t kMonsterKind = 0x4;
// Has to stay below kFreeBelowX, so that a minion parked here counts as free in ReviveMinion's
// next scan and is not parked again.
constexpr float kParked = -999999.0f;
constexpr float kFreeBelowX = -20000.0f;
constexpr const char* kEndEvent = "mp3312:ev_boss2ndstart";

// Drops the height before normalising, so directions built from it lie in the ground plane even
// when the two points differ in z.
Vec4 FlatUnit(const Vec4& v) {
  Vec4 u = Vec4::Vec4XYZ(v.x, v.y, 0.0f);
  return u.Normalize3();
}

Vec4 Rotated(float x, float y, float angle) {
  Vec4 v = Vec4::Vec4XYZ(x, y, 0.0f);
  return v.RotateZ(angle);
}

// The character of an active party slot, or null.
CCharMgr* SlotChar(int32_t slot) {
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (game == nullptr || scene == nullptr) return nullptr;
  const int32_t member = scene->ActiveParty[slot];
  // An entry outside the member range counts as an empty slot; the test comes first because the
  // value indexes partyChars next.
  if (member < 0 || member >= kPartyMemberCount) return nullptr;
  return game->partyChars.entries[member].character;
}

// The yaw convention used here is that yaw t looks along (-sin t, -cos t), so yaw 0 looks toward
// negative y.
float FacingOf(const CCharMgr& c) { return c.motion.savedYawSet != 0 ? c.motion.savedYaw : c.motion.yaw; }

// The node must not be null; callers test it first.
Vec4 NodeWorldPosition(const ModelNode* node) {
  Vec4 at{};
  node->m_world.GetTranslation(at);
  at.w = 1.0f;
  return at;
}

// Both fight updates pass the boss's own position as the fallback, so without a leader or look-at
// point their camera and distance sums are made around the boss itself.
Vec4 LeaderLook(const Vec4& fallback) {
  CGame* game = GetGame();
  CCharMgr* leader = game != nullptr ? game->ControlledCharacter : nullptr;
  const Vec4* look = leader != nullptr ? leader->GetLookAtPoint() : nullptr;
  return look != nullptr ? *look : fallback;
}

void PushCamera(const SpecialCameraBlock& block) {
  if (GameMain* scene = GetGameMain()) {
    scene->camera.SetSpecialMode(2, 0, 0);
    scene->camera.SetSpecialParam(&block);
  }
}

}  // namespace

// A motion that was not found at set-up has index -1. The first test stops it from matching when
// the playing motion is also reported as -1.
bool CMonsB001::Playing(int32_t playing, Motion which) const {
  return motionIndex[which] >= 0 && playing == motionIndex[which];
}

int CMonsB001::AIStep(int32_t think) {
  // The HP test tells a boss halted by UpdateFirstFight from one that is merely not activated yet,
  // which still gets the normal step. It has to use the same half-HP limit as UpdateFirstFight.
  if (work.activated == 0 && WorkVariable(33) == 0 && GetParam(2) < 0.5f * GetParam(1)) {
    ClearActions();
    ClearAilments();
    return 0;
  }
  return CBossSAI::AIStep(think);
}

// Records which sub-hit volumes are the special parts, a volume's index also being its part
// number. If a mark occurs twice, the later volume is the one remembered. The armour, mark 48,
// gets its new defence but no index, so SetHitBoxesOpen does not switch it.
void CMonsB001::ScanPartVolumes(bool secondFight) {
  // The second fight's defences of the volumes marked 47 to 50: guard,
  // armour, feeler and weak part; the feeler and the weak part lose bit 0x8.
  static constexpr struct {
    int32_t percent, addend;
    bool clearsBit;
  } kRewrite[4] = {{30, 999999, false}, {30, 999999, false}, {500, 0, true}, {50, 0, true}};
  int32_t* const index[4] = {&guardPart, nullptr, &feelerPart, &weakPart};
  bool* const found[4] = {&guardFound, nullptr, &feelerFound, &weakFound};
  ObjectSet* set = objectSetTable != nullptr ? objectSetTable->GetObjectSet(motion.objectSetIndex) : nullptr;
  if (set == nullptr || motion.parts == nullptr) return;
  for (int32_t i = 0; i < set->subHitCount; ++i) {
    SASet& v = set->subHits[i];
    // The mark is read before the rewrite below, since params[0] holds the mark at first and the
    // defence percentage afterwards. Mark 49 gives k = 2, the feeler.
    const int32_t k = v.params[0] - 47;
    if (k < 0 || k > 3) continue;
    // The first fight only knows the feeler and the weak part.
    if (index[k] != nullptr && (secondFight || k >= 2)) {
      *index[k] = i;
      *found[k] = true;
    }
    if (!secondFight) continue;
    v.params[0] = kRewrite[k].percent;
    v.params[7] = kRewrite[k].addend;
    if (kRewrite[k].clearsBit) v.flags &= ~0x8u;
    CCharMgr* part = GetPart(i);
    if (part == nullptr) continue;
    AttachAddon(part, &v, 0);
    // The weak part starts switched off; SetHitBoxesOpen turns it on during a stun.
    if (k == 3) EnablePartAtari(i, 0);
  }
}

void CMonsB001::AISetup() {
  work.queueRestTimer = 90.0f;
  thinkState.order.defaultCode = 2;
  swimRiseSpeed = 0.0f;
  for (int32_t i = 0; i < kMotions; ++i)
    motionIndex[i] =
        objectSetTable != nullptr ? objectSetTable->FindAnimeSet(motion.objectSetIndex, kMotionNames[i]) : -1;
  ailmentImmuneMask = 0xFFFF;
  motion.modelScaleH = motion.modelScaleV = 1.0f;
  guardPart = feelerPart = weakPart = 0;
  guardFound = feelerFound = weakFound = false;
  uni1Time = 0.0f;
  ModelNode* model = motion.model;
  layerNode = model != nullptr ? FindModelNode(model, "b001:Layer2", 0) : nullptr;
  feelerNode = model != nullptr ? FindModelNode(model, "Bone_feeler05", 0) : nullptr;
  eyeNode = model != nullptr ? FindModelNode(model, "Bone_eye", 0) : nullptr;
  std::fill(std::begin(heldChars), std::end(heldChars), nullptr);
  holding = 0;
  anchorIndex = 0;
  anchorPoints[0] = kAnchor0;
  anchorPoints[1] = kAnchor1;
  lastEntry = -1;
  // Keeps the dive out of the draw at the start, as PlanSecondFight zeroes the weight of an entry
  // whose countdown is still above 0.
  work.countdowns[kDiveEntry] = kDiveHeldAtStart;

  const bool second = WorkVariable(33) != 0;
  const float contact = second ? 1.0f : -100000.0f;
  SetWorkVariable(34, second ? 1 : 0);
  if (second) status.hp = status.maxHp;
  for (int32_t p = 0; p < 8; ++p) {
    SetAtariParam(-1, p, contact);
    SetPartAtariParam(-1, p, contact);
  }
  // Runs after the found flags were reset and before SetHitBoxesOpen, which relies on the flags
  // and indices this fills in.
  ScanPartVolumes(second);
  if (second) {
    SetPartNoReaction(-1, 1);
    motion.stateBits = (motion.stateBits & ~(0x2u | 0x20u | 0x4000u)) | 0x1000u;
    SetHitBoxesOpen(0);
  }
  if (CGame* game = GetGame()) {
    game->currentBoss = this;
    game->bossBarCount = 1;
  }
}

// The label of layer 0 serves as a step counter for the playing motion. Each one-off step moves it
// on, for example from 100 to 101, so that the step is not repeated on the following ticks while
// the motion goes on.
int CMonsB001::Think() {
  const int32_t m = GetAnimation(-1);
  int32_t& process = layers[0].label;
  if (Playing(m, kUni1)) {
    uni1Time += static_cast<float>(GetFrameStep());
    if (uni1Time > 150.0f) {
      uni1Time = 0.0f;
      // Seven times in ten the wait ends in the seizing attack, otherwise in "ANI_UNI1C".
      if (crt::rand() % 1000 < 700) {
        ChangeAnimationByName("ANI_ATK2", -1, 1);
        ExecActionNow(2, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
      } else {
        ChangeAnimationByName("ANI_UNI1C", -1, 1);
      }
      layers[0].attackFlag = layers[1].attackFlag = 2;
      attackFlagAny = 2;
    }
  } else if (Playing(m, kUni2) && process == 100) {
    process = 101;
    const float t = FacingOf(*this);
    const Vec4 ahead = Vec4::Vec4XYZ(-std::sin(t), -std::cos(t), 0.0f);
    Vec4 e = eyeNode != nullptr ? NodeWorldPosition(eyeNode) : motion.position;
    // The release point is 2 units in front of the eye at the eye's height; without an eye node it
    // is measured from the boss's position.
    e = Vec4::Vec4XYZW(e.x + 2.0f * ahead.x, e.y + 2.0f * ahead.y, e.z, 1.0f);
    for (CCharMgr*& held : heldChars) {
      if (held == nullptr) continue;
      held->SetPosV(&e);
      // Undoes the long control lock that UpdateSecondFight renews each tick. Clearing the slot
      // further down matters just as much, or the next tick would lock the member and pull them
      // back to the eye.
      held->controlLockTime = 0.0f;
      held->motion.activityLevel = 0.0f;
      held->motion.yaw = held->motion.savedYaw = t + kPi;
      // The damage is a tenth of the member's parameter 1: 50 for a value of 500.
      held->ApplyDamage(e, e, 0.1f * held->GetParam(1), 2, 0);
      held->motion.pushVector.AddAssign(ahead);
      held = nullptr;
    }
    holding = 0;
  } else if (Playing(m, kAtk2) && process == 100) {
    process = 101;
    if (eyeNode != nullptr) {
      const Vec4 eye = NodeWorldPosition(eyeNode);
      for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
        CCharMgr* c = SlotChar(slot);
        // Skips empty slots, members whose parameter 2 is below 1, those with muteki time left or
        // the unseizable bit set, and those 4 units or more from the eye (16 is the squared
        // distance).
        if (c == nullptr || c->GetParam(2) < 1.0f || c->GetMutekiTime() != 0.0f ||
            (c->motion.stateBits & kStateUnseizable) != 0 || c->motion.position.DistSq2(eye) >= 16.0f)
          continue;
        heldChars[slot] = c;
        holding = 1;
        c->ResetMoveState(1);
      }
    }
  } else if ((Playing(m, kAtk4) || Playing(m, kAtk4B)) && process == 2) {
    thinkState.facingMode = kFacingPoint;
    thinkState.facingTimer = 99999;
    // Replaces the target facing chosen when the attack was planned: from here on the boss turns
    // from its anchor toward the midpoint.
    facingDirection = FlatUnit(kAnchorMiddle.Sub(anchorPoints[anchorIndex]));
    process = 3;
  } else if (Playing(m, kAtk8) || Playing(m, kAtk8_3)) {
    if (process == 2) {
      diveFlag = 1;
      process = 3;
    } else if (process == 4) {
      // The boss changes anchors here, in the middle of the dive motion and not when the dive is
      // queued. From this tick the camera yaw, the stun pull, the map node and the next plan use
      // the new anchor.
      anchorIndex = 1 - anchorIndex;
      process = 5;
      diveFlag = 0;
    }
  } else if (!Playing(m, kUni1) && !Playing(m, kUni2) && !Playing(m, kAtk2) && !Playing(m, kAtk4) &&
             !Playing(m, kAtk4B)) {
    // Drops the dive camera if the dive was cut short before its label reached 4.
    diveFlag = 0;
  }
  return 1;
}

void CMonsB001::PlanActions() {
  const int32_t r = crt::rand() % 1000;
  thinkState.facingMode = kFacingFree;
  thinkState.facingTimer = kHoldForever;
  // A short default, so planning comes round again soon; branches that commit to a longer move
  // overwrite it.
  thinkState.order.timer = 5;
  if (WorkVariable(33) == 0) {
    PlanFirstFight(r);
  } else {
    PlanSecondFight();
  }
}

// Works with the angle from the boss to the leader round the swim centre, measured the way the
// boss swims. A leader close ahead may be rammed, one more than 60 degrees ahead may be chased
// with a dash. The two ranges do not overlap, so one draw r can serve both.
void CMonsB001::PlanFirstFight(int32_t r) {
  MovementOrder& order = thinkState.order;
  order.defaultCode = 7;
  CGame* game = GetGame();
  const CCharMgr* leader = game != nullptr ? game->ControlledCharacter : nullptr;
  const Vec4& s = motion.position;
  const Vec4 p = leader != nullptr ? leader->motion.position : s;
  const float a1 = kPi - CalcAngle2D(s.x - kSwimCentre.x, s.y - kSwimCentre.y);
  const float a2 = kPi - CalcAngle2D(p.x - kSwimCentre.x, p.y - kSwimCentre.y);
  // Wrapped to one turn so that a small lead stays small across the seam: a1 = 0.2 and a2 = 6.0
  // give -5.8, which becomes about 0.48 and lies within ramming range.
  float d = a1 - a2;
  while (d > kTwoPi) d -= kTwoPi;
  while (d < 0.0f) d += kTwoPi;
  if (d < 0.75f && work.countdowns[0] <= 0.0f && r < 100) {
    ExecActionNow(1, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    work.countdowns[0] = 150.0f;
    order.timer = kHoldForever;
  }
  if (d > 1.0472f && r < 500) {
    RequestAnimationByName("ANI_SWIM_DASH", -1, 1);
    order.timer = kHoldForever;
  }
}

void CMonsB001::PlanSecondFight() {
  MovementOrder& order = thinkState.order;
  SetWorkVariable(34, 1);
  order.defaultCode = 2;
  order.walkFlag = 0;
  motion.yaw = motion.targetYaw = motion.savedYaw;

  int32_t w[kEntries];
  for (int32_t i = 0; i < kEntries; ++i) w[i] = kTable[i].weight;
  const Vec4& anchor = anchorPoints[anchorIndex];
  const float d = ruleTargetDistSqXY;
  const Vec4 toTarget = motion.target != nullptr ? motion.target->motion.position.Sub(motion.position) : Vec4{};
  Vec4 towardTarget = Vec4::Vec4XYZ(toTarget.x, toTarget.y, toTarget.z);
  towardTarget.Normalize3();
  const Vec4 inward = FlatUnit(kAnchorMiddle.Sub(anchor));
  // Cosine of the angle between the line to the midpoint and the line to the target. Below 0.2,
  // more than about 78 degrees off, the target counts as out of the front, like one over 16 units
  // away; d is a squared distance.
  const float c = inward.x * towardTarget.x + inward.y * towardTarget.y + inward.z * towardTarget.z;
  if (d > 256.0f || c < 0.2f) {
    w[0] = 50;
    w[2] = w[3] = w[5] = 0;
  } else if (d < 100.0f) {
    w[2] = w[3] = 800;
    w[5] = 400;
  }
  // Applied after the distance rules, so a weight they raised cannot bring back an entry that is
  // still cooling down.
  for (int32_t i = 0; i < kEntries; ++i)
    if (work.countdowns[i] > 0.0f) w[i] = 0;
  // Entry 1 is kept for when someone is held. With every living member held it is the one entry
  // left; with others still free it competes, while entries 0, 2, 6 and 7 drop out. Three living
  // members with one held leave free at 2.
  if (holding == 0) {
    w[1] = 0;
  } else {
    int32_t free = 0;
    for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
      const CCharMgr* ch = SlotChar(slot);
      if (ch != nullptr && ch->GetParam(2) >= 1.0f) ++free;
    }
    for (const CCharMgr* held : heldChars)
      if (held != nullptr) --free;
    if (free <= 0) {
      std::fill(std::begin(w), std::end(w), 0);
      w[1] = 100;
    } else {
      w[0] = w[2] = w[6] = w[7] = 0;
    }
  }
  if (lastEntry >= 0) w[lastEntry] = 0;
  int32_t total = 0;
  for (int32_t weight : w) total += weight;
  // With no weight left, pick is -1 and the loop below stops at entry 0. Otherwise the running sum
  // decides: weights 100, 0, 400, 400 and a pick of 450 pass 100 and 100, then stop at 500, which
  // is entry 2.
  const int32_t pick = total > 0 ? crt::rand() % total : -1;

  // Away from the anchor point the boss walks back onto it first, facing
  // the midpoint once there.
  if (motion.position.DistSq2(anchor) > 1.0f) {
    const float p = motion.savedYaw;
    const Vec4 v = anchor.Sub(motion.position);
    // A negative dot product with the facing direction means the anchor lies behind, so the
    // movement yaw is turned half a circle. The plan then ends before lastEntry or a cool-down is
    // touched, so walking back costs no attack.
    const bool behind = v.x * -std::sin(p) + v.y * -std::cos(p) < 0.0f;
    motion.yaw = motion.targetYaw = behind ? p + kPi : p;
    order.walkFlag = behind ? 0 : 1;
    order.code = 7;
    order.timer = 99999;
    order.destination = anchor;
    thinkState.facingMode = kFacingPoint;
    thinkState.facingTimer = 99999;
    facingDirection = inward;
    return;
  }

  int32_t chosen = 0;
  for (int32_t i = 0, running = 0; i < kEntries; ++i) {
    running += w[i];
    if (pick < running) {
      chosen = i;
      break;
    }
  }
  lastEntry = chosen;
  work.countdowns[chosen] = kTable[chosen].cooldown;
  const uint8_t opcode = kTable[chosen].opcode;
  switch (opcode) {
    case 3: {
      ExecActionNow(3, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
      const bool low = crt::rand() % 1000 < 300;
      if (ruleTargetBearing >= 0.0f) {
        RequestAnimationByName(low ? "ANI_ATK3" : "ANI_ATK3C", -1, 1);
      } else {
        RequestAnimationByName(low ? "ANI_ATK3B" : "ANI_ATK3D", -1, 1);
      }
      order.defaultCode = 3;
      thinkState.facingMode = kFacingTarget;
      thinkState.facingTimer = 99999;
      break;
    }
    case 4:
      ExecActionNow(4, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
      RequestAnimationByName(ruleTargetBearing >= 0.0f ? "ANI_ATK4" : "ANI_ATK4B", -1, 1);
      order.defaultCode = 3;
      thinkState.facingMode = kFacingTarget;
      thinkState.facingTimer = 99999;
      break;
    case 7:
      // Turns the boss half round from its saved yaw, and the hold facing below keeps it so while
      // the queue leads up to action 7.
      motion.yaw = motion.targetYaw = motion.savedYaw + kPi;
      order.defaultCode = 1;
      order.code = 0;
      thinkState.facingMode = kFacingHold;
      thinkState.facingTimer = kHoldForever;
      ClearActions();
      PushAction(54, 90, 9.0f, 180.0f, 0.0f, 0.0f, 0.0f, 0);
      PushAction(72, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
      PushAction(7, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
      work.restAfterQueue = 0.0f;
      break;
    case 8: QueueDive(); break;
    default: ExecActionNow(opcode, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f); break;
  }
}

// Queues the whole dive to the other anchor. All positions are worked out now from the current
// anchorIndex, because Think switches the index while the dive motion is still playing. The queue
// is cleared first, so nothing left over runs ahead of the dive.
void CMonsB001::QueueDive() {
  constexpr float kDegrees = 57.2958f;
  thinkState.order.code = 0;
  const int32_t other = 1 - anchorIndex;
  const Vec4 target = anchorPoints[other];
  thinkState.order.destination = target;
  // Points from the midpoint out through the current anchor, so the other anchor lies along -u.
  // From anchor 0, u is about (0.877, 0.480).
  const Vec4 u = FlatUnit(anchorPoints[anchorIndex].Sub(kAnchorMiddle));
  const float g = CalcAngle2D(u.x, u.y) + kPi;
  ClearActions();
  PushAction(47, 999, (g + 1.5708f) * kDegrees, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  PushAction(47, 999, g * kDegrees, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  PushAction(27, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1);
  PushAction(54, 150, -34.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1);
  PushAction(43, static_cast<uint16_t>(85 + crt::rand() % 10), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1);
  PushAction(8, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1);
  PushAction(55, 60, -35.0f * u.x, -35.0f * u.y, 0.0f, 0.0f, 0.0f, 1);
  // The two 53 entries give points beyond the far anchor, first 45 and then 30 units out, so the
  // boss comes back in from outside. Leaving anchor 0, they are about (-380.6, 590.9) and (-367.5,
  // 598.1).
  PushAction(53, 150, target.x - 45.0f * u.x, target.y - 45.0f * u.y, 0.0f, 0.0f, 0.0f, 1);
  PushAction(53, 150, target.x - 30.0f * u.x, target.y - 30.0f * u.y, 0.0f, 0.0f, 0.0f, 1);
  PushAction(71, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1);
  PushAction(28, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1);
  PushAction(72, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  // Stays at 2 until the next second-fight plan sets it back to 1.
  SetWorkVariable(34, 2);
  work.restAfterQueue = 0.0f;
}

int CMonsB001::CanMoveInAction() {
  const int32_t m = GetAnimation(-1);
  return Playing(m, kSwimDash) || Playing(m, kAtk1) || Playing(m, kUni3) || Playing(m, kUni4) ? 1 : 0;
}

// heldChars keeps plain pointers that UpdateSecondFight uses on each tick, so an object going away
// has to be dropped here. The holding flag is worked out again on that next tick.
void CMonsB001::ForgetObject(CArrangeBase* object) {
  for (CCharMgr*& held : heldChars)
    if (held != nullptr && held == object) held = nullptr;
  CBossSAI::ForgetObject(object);
}

// The weak part is switched opposite to the feeler and the guard, so either the weak part or its
// cover can be hit. The anchor picks the map node, so anchorIndex must be right before the call.
void CMonsB001::SetHitBoxesOpen(int32_t open) {
  GameMain* scene = GetGameMain();
  ModelNode* map = scene != nullptr ? scene->mapRecord.models[0] : nullptr;
  if (map != nullptr) {
    ModelNode* node = FindModelNode(map, anchorIndex == 0 ? "bossatari1_null" : "bossatari2_null", 0);
    if (weakFound) EnablePartAtari(weakPart, open != 0 ? 1 : 0);
    if (feelerFound) EnablePartAtari(feelerPart, open != 0 ? 0 : 1);
    if (guardFound) EnablePartAtari(guardPart, open != 0 ? 0 : 1);
    if (node != nullptr) PlayModelMotion(node, open != 0 ? "open" : "close", RoundToInt(scene->mapAnimTime), 0);
  }
  hitBoxesOpen = open;
}

void CMonsB001::PlayPartHitMotion(ModelNode* node, int32_t part, const char* a, const char* b) {
  if (node == nullptr || part >= motion.partCount) return;
  CCharMgr* p = GetPart(part);
  if (p == nullptr || (p->GetActFlags() & 0x2) == 0) return;
  PlayModelMotionAtFrame(node, (crt::rand() & 1) != 0 ? a : b, 0);
  // Using up the flag makes one hit cause one flinch; left set, the clip would restart on every
  // tick.
  p->ResetActFlag(-1, 0x2);
}

int CMonsB001::ProcessDeath(int32_t think) {
  const int32_t m = GetAnimation(-1);
  const int32_t dead = cachedAnims[kAnimDeadSlot];
  if (dead >= 0 && m == dead) {
    // Gives held members back their control and full opacity when the death motion plays, as the
    // throw that normally frees them will not come.
    for (CCharMgr* held : heldChars) {
      if (held == nullptr) continue;
      held->controlLockTime = 0.0f;
      held->ChangeAnimationByName("ANI_WAIT", -1, 1);
      held->motion.easedValue = held->motion.alphaTarget = 1.0f;
    }
  }
  if (hitBoxesOpen == 1) SetHitBoxesOpen(0);
  if (motion.deathTimer <= 0.0f) {
    EnablePartAtari(-1, 0);
    ClearCharAtariFlags(this, 0x1);
  }
  // Calls the character's version directly, passing over whatever the boss and monster classes in
  // between would do.
  CCharMgr::ProcessDeath(think);
  return 0;
}

// First moves fallen minions whose fade has ended to the parking place, then, one time in four,
// brings one back near the swim centre. A minion is free when its parameter 2 is below 1 or it is
// already parked; with none free, nothing is spawned.
void CMonsB001::ReviveMinion(const Vec4& towardLeader) {
  bool anyFree = false;
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    auto* m = dynamic_cast<CCharMgr*>(GetArrangeObject(i));
    if (m == nullptr || (m->kind & 0xFF) != kMonsterKind || m->typeCode != kMinionTypeCode) continue;
    const float x = m->motion.position.x;
    if (!(m->GetParam(2) < 1.0f || x < kFreeBelowX)) continue;
    anyFree = true;
    if (x > kFreeBelowX && (m->motion.deathFade == 0.0f || m->motion.activityLevel == 0.0f)) {
      const Vec4 parked = Vec4::Vec4XYZW(kParked, 0.0f, 0.0f, 1.0f);
      if (auto* monster = dynamic_cast<CMonster*>(m)) monster->homePoint = parked;
      m->SetPos(parked.x, parked.y, parked.z);
      m->position = parked;
    }
  }
  if (!anyFree || crt::rand() % 1000 >= 250) return;
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  const float around = kPi - CalcAngle2D(towardLeader.x, towardLeader.y) + 0.7854f;
  // With RandFloat at 0.5 the minion appears 19 units from the centre, at a z of -57.5.
  Vec4 q = kSwimCentre.Add(Rotated(0.0f, 15.0f + 8.0f * RandFloat(), around));
  q.w = 1.0f;
  q.z = 7.0f * RandFloat() - 61.0f;
  CCharMgr* m = scene->RespawnMonster(kMinionTypeCode - static_cast<int32_t>(kMonsterCodeBase), &q, nullptr, 0);
  if (m == nullptr) return;
  InitCharStatus(m, RoundToInt(GetParam(0)));
  m->motion.position.z = q.z;
  m->thinkState.order.destination = motion.position;
  m->ChangeAnimationByName("ANI_WAIT", -1, 1);
}

void CMonsB001::FollowDepth(int32_t playing, float lookZ) {
  const Vec4 s = motion.position;
  const bool dashing = Playing(playing, kSwimDash);
  const bool ramming = Playing(playing, kAtk1);
  if (GetActValue() == 0 || dashing || ramming) {
    float v = swimRiseSpeed;
    // The rise speed closes in on 0.3 per tick by the share k, so a ram corrects its depth more
    // slowly. From rest, k = 0.025 gives 0.0075 on the first tick.
    const float k = ramming ? 0.01f : 0.025f;
    const float e = lookZ - (s.z + 2.5f);
    if (e > 0.5f) {
      v = (1.0f - k) * v + 0.3f * k;
    } else if (e < -0.5f) {
      v = (1.0f - k) * v - 0.3f * k;
    } else {
      // Within half a unit of the wanted height the speed fades out, which keeps the boss from
      // bobbing about it.
      v *= 0.9f;
    }
    const float z = s.z + v;
    // The same limit as kLow, since -62.89 - 2.5 = -65.39. Halving the speed at either limit lets
    // the boss turn back sooner.
    if (z + 2.5f < -62.89f) {
      motion.position.z = kLow;
      v *= 0.5f;
    } else if (z > kHigh) {
      motion.position.z = kHigh;
      v *= 0.5f;
    } else {
      motion.position.z = z;
    }
    swimRiseSpeed = v;
    if (dashing) {
      int32_t lo = 0, hi = 0;
      if (objectSetTable != nullptr)
        objectSetTable->GetMotionSetFrames(motion.objectSetIndex, layers[0].motionIndex, &lo, &hi);
      if (lo > hi) std::swap(lo, hi);
      const float f = layers[0].motionFrame;
      // Falls from 1 to 0 across the marked frames and is 1 outside them; an empty range is
      // skipped, which also avoids a division by zero. With frames 10 to 30, frame 20 gives 0.5
      // and a speed of 8.5 times the base, against 16 times at the start.
      float q = 1.0f;
      if (lo < hi && static_cast<float>(lo) <= f && f <= static_cast<float>(hi))
        q = 1.0f - (f - static_cast<float>(lo)) / static_cast<float>(hi - lo);
      motion.maxSpeed = (15.0f * q + 1.0f) * motion.baseMaxSpeed;
    } else {
      motion.maxSpeed = motion.baseMaxSpeed;
    }
  }
}

bool CMonsB001::UpdateFirstFight(int32_t playing) {
  CGame* game = GetGame();
  const Vec4 s = motion.position;
  const Vec4 look = LeaderLook(s);
  const Vec4 u = FlatUnit(s.Sub(kSwimCentre));
  const Vec4 b = FlatUnit(look.Sub(kSwimCentre));
  const float th = kPi - CalcAngle2D(u.x, u.y);
  const int32_t clock = game != nullptr ? TruncToInt(game->GameTickClock()) : 0;

  if (clock % 6 == 0) StartNodeEffect(this, kFeelerEffect, feelerNode);

  cameraTarget = kSwimCentre.Add(b.Scale(18.1563f)).Add(look).Scale(0.5f);
  cameraTarget.w = 1.0f;
  // Places the look-at height in the swim's band: 0 at -64.68 and 1 at -53.17. Two camera values
  // are blended by it without clamping; at 0.5 they are about 0.039 and 1.21.
  const float t = (look.z + 64.68f) / 11.51f;
  SpecialCameraBlock block{};
  block.p[0].f = 20.0f;
  block.p[1].f = 0.5236f;
  block.p[2].f = 0.27052f * t - 0.09599f;
  block.p[3].f = 0.62f * t + 0.9f;
  block.p[4].f = kPi - CalcAngle2D(b.x, b.y) - 1.72264f;
  block.p[8].i = 3;
  // The block keeps a pointer to the target, which is why cameraTarget is a member and not a local
  // that ends with this call.
  block.p31 = &cameraTarget;
  PushCamera(block);

  // The goal lies a sixth of a turn ahead of the boss's own bearing and is set anew each tick, so
  // it moves on as the boss swims and keeps it circling.
  Vec4 dest = kSwimCentre.Add(Rotated(0.0f, -kSwimRadius, th - 1.0472f));
  dest.z = look.z;
  dest.w = 1.0f;
  thinkState.order.destination = dest;

  FollowDepth(playing, look.z);

  if (clock % 32 == 0) ReviveMinion(b);

  for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
    CCharMgr* x = SlotChar(slot);
    if (x == nullptr) continue;
    const Vec4 d = Vec4::Vec4XYZ(x->motion.position.x - kSwimCentre.x, x->motion.position.y - kSwimCentre.y, 0.0f);
    const float r = d.Length2();
    float g = WrapAngle((kPi - CalcAngle2D(d.x, d.y)) - th);
    // Shifts the current's sector for members more than 15 units from the centre, growing to 0.2
    // at 23 units: at 19 units the shift is 0.1.
    if (r > 15.0f) g -= 0.2f * std::min(1.0f, (r - 15.0f) * 0.125f);
    // Drags members from a little ahead of the boss to well behind it. The push follows the swim
    // direction and leans about 20 degrees inward.
    if (g >= -0.41154f && g <= 1.27409f) AddPendingDisplacement(x, Rotated(0.0f, -0.15f, th - 1.91637f));
  }

  if (!(GetParam(2) < 0.5f * GetParam(1))) return false;
  // Makes later calls to Update leave before the fight code, and lets AIStep hold the boss still.
  work.activated = 0;
  if (game != nullptr) {
    // Under the ring's lock, so the event is asked for once only.
    SemaGuard lock(game->eventSema);
    if (!game->EventRunning() && game->eventPending == 0) game->RequestEvent(kEndEvent, nullptr);
  }
  return true;
}

void CMonsB001::UpdateSecondFight(int32_t playing) {
  GameMain* scene = GetGameMain();
  CGame* game = GetGame();
  const Vec4 s = motion.position;
  const Vec4 look = LeaderLook(s);
  const float d = std::sqrt((s.x - look.x) * (s.x - look.x) + (s.y - look.y) * (s.y - look.y));

  // The camera looks at a point from the leader toward the boss, half the distance but at most 5
  // units: 3 for a boss 6 units away, 5 for one 30 away.
  const float reach = d < 10.0f ? d * 0.5f : 5.0f;
  cameraTarget = look.Add(FlatUnit(s.Sub(look)).Scale(reach));
  cameraTarget.z = (look.z + 2.0f) + 0.1f;
  cameraTarget.w = 1.0f;
  float elevation = 0.17977f;
  if (d < 10.0f) {
    elevation = 0.02269f;
  } else if (d < 25.0f) {
    // Joins the two fixed elevations without a jump: 0.02269 at 10 units, about 0.101 at 17.5 and
    // 0.17977 at 25.
    elevation = 0.02269f + (d - 10.0f) * 0.15708f / 15.0f;
  }
  // The two anchors face each other, so their camera yaws are half a turn apart. During a dive the
  // yaw follows the line from boss to leader instead.
  float y = anchorIndex == 0 ? -1.09083f : 2.05076f;
  if (diveFlag != 0) {
    const CCharMgr* leader = game != nullptr ? game->ControlledCharacter : nullptr;
    const Vec4 p = leader != nullptr ? leader->motion.position : s;
    y = kPi - CalcAngle2D(p.x - s.x, p.y - s.y);
  }
  const float c = scene != nullptr ? scene->camera.GetYaw() : 0.0f;
  SpecialCameraBlock block{};
  block.p[0].f = 18.0f;
  block.p[1].f = 0.69813f;
  block.p[2].f = elevation;
  // Covers 30 percent of the remaining angle each tick. Wrapping the difference makes the camera
  // swing the short way round when the anchor changes.
  block.p[4].f = c + 0.3f * WrapAngle(y - c);
  block.p[8].i = 3;
  block.p31 = &cameraTarget;
  PushCamera(block);
  const CCharMgr* leader = game != nullptr ? game->ControlledCharacter : nullptr;
  if (scene != nullptr && (leader == nullptr || (leader->motion.stateBits & 0x4000000u) == 0))
    scene->camera.groundLatch = 0;

  // Rebuilt from the slots each tick, so it also falls back to 0 when ForgetObject has emptied the
  // last one.
  holding = 0;
  for (int32_t i = 0; i < 4; ++i) {
    CCharMgr* held = heldChars[i];
    if (held == nullptr) continue;
    holding = 1;
    if (held->status.hp < 1.0f) held->status.hp = 1.0f;
    held->controlLockTime = kHeld;
    held->ChangeAnimationByName("ANI_WAIT", -1, 1);
    held->motion.easedValue = held->motion.alphaTarget = 1.0f;
    if (eyeNode == nullptr) continue;
    Vec4 e = NodeWorldPosition(eyeNode);
    // Odd and even slots are moved apart in height, so two neighbours held together do not share
    // one spot.
    e.z += (i & 1) != 0 ? 0.5f : -0.5f;
    held->SetPosV(&e);
  }

  if (motion.stunTimers[0] > 0.0f) {
    const Vec4& anchor = anchorPoints[anchorIndex];
    // Closes a tenth of the gap to the anchor each tick, so 4 units off becomes 3.6; the yaw below
    // eases toward the midpoint in the same way.
    motion.position = motion.position.Scale(0.9f).Add(anchor.Scale(0.1f));
    const float goal = CalcAngle2D(kAnchorMiddle.x - anchor.x, kAnchorMiddle.y - anchor.y) + kPi;
    const float t = FacingOf(*this);
    const float w = WrapAngle(goal - t);
    motion.savedYaw = motion.yaw = motion.targetYaw = t + 0.1f * w;
    const int32_t swoon = cachedAnims[kAnimSwoonS];
    // While the swoon's first motion plays, party members are pushed clear; the hit boxes open
    // once it has given way to another motion. The hitBoxesOpen test keeps the map clip from being
    // restarted each tick.
    if (playing != swoon) {
      if (hitBoxesOpen != 1) SetHitBoxesOpen(1);
    } else {
      for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
        CCharMgr* x = SlotChar(slot);
        if (x == nullptr) continue;
        const Vec4 v = x->motion.position.Sub(motion.position);
        const float q = v.LengthSq2();
        // The push grows toward the boss and fades to nothing at 12 units: at 6 units it is (144 -
        // 36) * 0.0005 = 0.054.
        if (q < 144.0f) AddPendingDisplacement(x, FlatUnit(v).Scale((144.0f - q) * 0.0005f));
      }
    }
  } else if (hitBoxesOpen == 1) {
    SetHitBoxesOpen(0);
  }
}

int CMonsB001::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  const int32_t playing = GetAnimation(-1);
  if (work.activated == 0) return CMonster::Update(think, lastTick, alwaysActive);
  CGame* game = GetGame();
  // During an event the stun is dropped and the special camera released, and both fights' steps
  // are passed over, so neither pushes the party nor takes the camera back.
  if (game != nullptr && (game->EventStateBits & kStateEvent) != 0) {
    motion.stunTimers[0] = 0.0f;
    motion.stunPoints = 0;
    anchorIndex = 0;
    if (GameMain* scene = GetGameMain()) scene->camera.ClearSpecialMode();
    return CMonster::Update(think, lastTick, alwaysActive);
  }
  PlayPartHitMotion(feelerNode, feelerFound ? feelerPart : -1, "damage01", "damage02");
  PlayPartHitMotion(layerNode, weakFound ? weakPart : -1, "damage", "damage");
  if (WorkVariable(33) == 0) {
    // On the tick the first fight ends, the monster update is left out as well.
    if (UpdateFirstFight(playing)) return 0;
  } else {
    UpdateSecondFight(playing);
  }
  return CMonster::Update(think, lastTick, alwaysActive);
}
