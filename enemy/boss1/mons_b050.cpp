/*
 * Runs a boss that lives on a circle around a fixed centre. AISetup claims the breakable parts and
 * looks up the motions; PlanActions then draws one of six entries by weight and fills the action
 * queue, with RepositionWalk as the fallback. Update sets the camera, breaks parts as HP falls,
 * corrects height and pulls the boss back to the ring before the base update runs. UpdateHeadLook
 * adds a pitch on top of the animated head through headTransform, which the head node points at,
 * so the destructor has to withdraw that pointer.
 */
#include "enemy/boss1/mons_b050.h"

#include <algorithm>
#include <cmath>

#include "actor/move_common.h"
#include "chardef/object_set.h"
#include "core/math/math_constants.h"
#include "core/table/number.h"
#include "field/camera_system.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/bone_setup.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/model_update.h"
#include "platform/crt.h"
#include "shell/frame_step.h"

namespace {

constexpr float kToDegrees = 57.2958f;
constexpr int32_t kEntries = 6;
// These tables are indexed by the entry number that PlanActions switches on. Entry 0 has no weight
// because it is the fallback when nothing else can be drawn.
constexpr int32_t kBaseWeight[kEntries] = {0, 100, 100, 200, 100, 100};
constexpr float kCooldown[kEntries] = {0.0f, 90.0f, 90.0f, 90.0f, 600.0f, 600.0f};
// Entries that keep their weight only while the boss waits or turns.
constexpr bool kIdleOnly[kEntries] = {true, true, true, true, false, true};
constexpr float kLimit30 = 0.5236f;
constexpr float kSpread = 0.17453f;
// The first point keeps off the bearings between -35 and 11 degrees.
constexpr float kFirstLow = -0.61087f;
constexpr float kFirstHigh = 0.19199f;
constexpr float kSideSplit = 0.20944f;
// The second point keeps off the bearings between -55 and 31 degrees.
constexpr float kSecondLow = -0.95993f;
constexpr float kSecondHigh = 0.54105f;
constexpr float kGroundSink = 0.62f;

float Step() { return static_cast<float>(GetFrameStep()); }

// One matrix shared by every user and handed out through const_cast, so nothing may write through
// those pointers.
const Mat44& SharedIdentity() {
  static const Mat44 identity = [] {
    Mat44 m;
    m.SetIdentity();
    return m;
  }();
  return identity;
}

CCharMgr* Leader() {
  CGame* game = GetGame();
  return game != nullptr ? game->ControlledCharacter : nullptr;
}

}  // namespace

// Angle 0 points along negative y, which gives (20.9, 94.71) on the ground plane. Bearing uses the
// same zero and sense, so the two undo each other up to full turns.
Vec4 CMonsB050::RingPoint(float a) {
  Vec4 r = Vec4::Vec4XYZ(0.0f, -kRingRadius, 0.0f);
  r.RotateZ(a);
  return Vec4::Vec4XYZW(kRingCentre.x + r.x, kRingCentre.y + r.y, kRingCentre.z + r.z, 1.0f);
}

float CMonsB050::Bearing(const Vec4& v) { return kPi - CalcAngle2D(v.x, v.y); }

CMonsB050::~CMonsB050() {
  // The head lives in the boss's model: once it is gone there is nothing to
  // point back.
  ModelNode* head = motion.model != nullptr ? Head() : nullptr;
  if (head != nullptr && head->m_override == &headTransform) head->m_override = nullptr;
}

ModelNode* CMonsB050::Head() const { return xform.headNode; }

void CMonsB050::AISetup() {
  work.queueRestTimer = 90.0f;
  thinkState.order.defaultCode = 2;
  motion.noReaction = 1;
  SetPartNoReaction(-1, 1);
  EnablePartAtari(12, 0);
  EnablePartAtari(13, 0);
  thinkState.order.destination = motion.position;

  int32_t from = 0;
  for (int32_t s = 0; s < kSlots; ++s) {
    slotNodes[s] = nullptr;
    slotParts[s] = -1;
    // Each slot resumes behind the part the last one took, so no part is claimed twice. When the
    // parts run out, the remaining slots keep -1 and a null node, which BreakParts skips.
    for (int32_t i = from; i < motion.partCount; ++i) {
      auto* part = dynamic_cast<CSubAtari*>(GetPart(i));
      if (part == nullptr || part->hpAbsolute != 0) continue;
      slotParts[s] = i;
      slotNodes[s] = part->motion.parentNode;
      part->motion.deathEffect = part->motion.weakPointEffect = kBreakEffect;
      part->hpAbsolute = 1;
      from = i + 1;
      break;
    }
    if (slotParts[s] < 0) from = motion.partCount;
  }

  ailmentImmuneMask = 0xFFFF;
  motion.modelScaleH = motion.modelScaleV = 1.0f;
  lastEntry = -1;
  static constexpr const char* kMotions[4] = {"ANI_ATK2", "ANI_ATK3", "ANI_ATK4", "ANI_UNI1"};
  for (int32_t i = 0; i < 4; ++i)
    motionIndex[i] = objectSetTable != nullptr ? objectSetTable->FindAnimeSet(motion.objectSetIndex, kMotions[i]) : -1;

  if (motion.model != nullptr) {
    const Mat44& id = SharedIdentity();
    // The nodes' world matrices have to be worked out before the head's direction is read from one
    // of them below.
    UpdateModelInt(motion.model, &id, &id, const_cast<Mat44*>(&id), 100, nullptr, 0);
  }
  if (const ModelNode* head = Head()) {
    Vec4 r{};
    Vec3Rotate(r, Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f), head->m_world);
    headPitch = headPitchGoal = CalcAngle2D(-r.z, r.y);
  }
  if (CGame* game = GetGame()) {
    game->currentBoss = this;
    game->bossBarCount = 0;
  }
}

bool CMonsB050::Idle() {
  const int32_t playing = GetAnimation(-1);
  // Without this test, a negative result could match a cached slot that is itself negative.
  if (playing < 0) return false;
  for (int32_t slot : {kAnimWait, kAnimRotateL, kAnimRotateR})
    if (cachedAnims[slot] == playing) return true;
  return false;
}

// Picks two ring points: the first gives only the direction of the opening turn, the second is
// where the walk ends.
void CMonsB050::RepositionWalk() {
  const Vec4 s = motion.position;
  CCharMgr* who = motion.target != nullptr ? motion.target : Leader();
  const Vec4 t = who != nullptr ? who->motion.position : s;
  const float toCentre = Bearing(kRingCentre.Sub(s));
  const float d = std::clamp(WrapAngle(Bearing(t.Sub(s)) - toCentre), -kLimit30, kLimit30);
  // For a boss on the ring, a line d away from the centre's direction meets the ring again 2d
  // round from the opposite point. With the centre at bearing 90 degrees and the target 10 degrees
  // to the side, the point lies at 110; the clamp limits the shift to 60.
  float f = WrapAngle(toCentre + 2.0f * d);
  // The split at -12 degrees is the middle of the sector, so the nearer edge wins: -5 goes to 11,
  // -20 goes to -35.
  if (kFirstLow < f && f < kFirstHigh) f = f + kSideSplit >= 0.0f ? kFirstHigh : kFirstLow;
  const Vec4 p1 = RingPoint(f);
  const float g1 = WrapAngle(Bearing(p1.Sub(s)));

  float e = kLimit30 + kSpread * RandFloat();
  if ((crt::rand() & 0x7ff) >= 1024) e = -e;
  const float h = f + e;
  float result = WrapAngle(h);
  const bool crossesLow = result <= kSecondLow && kSecondLow < result + e;
  const bool crossesHigh = result + e < kSecondHigh && kSecondHigh <= result;
  const bool inside = kSecondLow < result && result < kSecondHigh;
  // The side is taken from f, the first point, and not from the second, so the boss isn't sent
  // across the closed sector.
  if (crossesLow || crossesHigh || inside) result = f + kSideSplit < 0.0f ? kSecondLow : kSecondHigh;
  float angle = result;
  if (result != h) {
    // Moves on from the edge by a fresh random step, away from the sector. With f at 20 degrees
    // and e at -35, h is -15 and falls inside; the edge is 31, and a q of 35 gives 66.
    const float q = kLimit30 + kSpread * RandFloat();
    if (result > kSecondLow)
      angle = h <= result ? result + q : h + q;
    else
      angle = result <= h ? result - q : h - q;
  }
  const Vec4 p2 = RingPoint(angle);
  // This angle runs from the centre out to the point. Facing subtracts half a turn from the angle
  // toward a goal, so the outward angle used as it is makes the boss face the centre on arrival.
  const float k = CalcAngle2D(p2.x - kRingCentre.x, p2.y - kRingCentre.y);

  ClearActions();
  PushAction(47, 999, -g1 * kToDegrees, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  PushAction(1, 999, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1);
  PushAction(53, 180, p2.x, p2.y, 7.5f, 0.0f, 0.0f, 0);
  PushAction(47, 60, k * kToDegrees, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  PushAction(44, 60, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  work.restAfterQueue = 0.0f;
}

void CMonsB050::PlanActions() {
  thinkState.facingMode = kFacingFree;
  thinkState.facingTimer = 999999;
  thinkState.order.timer = 5;

  int32_t w[kEntries];
  std::copy(std::begin(kBaseWeight), std::end(kBaseWeight), w);
  float cooldown[kEntries];
  std::copy(std::begin(kCooldown), std::end(kCooldown), cooldown);
  // About half the time the warp gets no cooldown. It still can't be drawn twice running, because
  // the last entry's weight is cleared.
  cooldown[5] = (crt::rand() & 1) != 0 ? 600.0f : 0.0f;
  if (lastEntry > 0) w[lastEntry] = 0;
  const bool idle = Idle();
  int32_t total = 0;
  for (int32_t i = 0; i < kEntries; ++i) {
    if (work.countdowns[i] > 0.0f || (kIdleOnly[i] && !idle)) w[i] = 0;
    total += w[i];
  }
  // With all entries open the total is 600, and a pick of 250 passes the sums 0, 100 and 200 and
  // stops at 400, entry 3. With no weight left, the pick of -1 is below the first sum and gives
  // entry 0, so the loop ends inside the table.
  const int32_t pick = total > 0 ? crt::rand() % total : -1;
  int32_t entry = 0;
  for (int32_t sum = 0; entry < kEntries; ++entry) {
    sum += w[entry];
    if (pick < sum) break;
  }
  lastEntry = entry;
  work.countdowns[entry] = cooldown[entry];

  const Vec4 s = motion.position;
  switch (entry) {
    case 0:
      RepositionWalk();
      break;
    case 1: {
      CCharMgr* who = motion.target != nullptr ? motion.target : Leader();
      const Vec4 to = who != nullptr ? who->motion.position.Sub(s) : Vec4{};
      const float a = CalcAngle2D(to.x, to.y);
      ClearActions();
      PushAction(47, 999, (a - kPi) * kToDegrees, 0.0f, 0.0f, 0.0f, 0.0f, 0);
      PushAction(2, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
      work.restAfterQueue = 0.0f;
      break;
    }
    case 2: {
      const float a = CalcAngle2D(kRingCentre.x - s.x, kRingCentre.y - s.y);
      ClearActions();
      PushAction(47, 999, (a - kPi) * kToDegrees, 0.0f, 0.0f, 0.0f, 0.0f, 0);
      PushAction(3, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
      work.restAfterQueue = 0.0f;
      break;
    }
    case 3:
      // Restarts the count that Update raises during "ANI_ATK4".
      SetWorkVariable(34, 0);
      ClearActions();
      PushAction(4, 999, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3);
      work.restAfterQueue = 0.0f;
      break;
    case 4:
      ExecActionNow(44, static_cast<uint16_t>(150 + crt::rand() % 90), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
      break;
    default: {
      // The range runs from 31 degrees less a full turn up to -55, the whole ring outside the
      // second closed sector. A random value of 0.5 gives -192 degrees, which is 168.
      const float t = -5.74214f + 4.78221f * RandFloat();
      const Vec4 p3 = RingPoint(t);
      ClearActions();
      PushAction(27, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
      PushAction(50, 0, p3.x, p3.y, p3.z, 0.0f, 0.0f, 0);
      PushAction(28, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
      PushAction(47, 999, (kPi - t) * kToDegrees, 0.0f, 0.0f, 0.0f, 0.0f, 0);
      work.restAfterQueue = 0.0f;
      break;
    }
  }
}

void CMonsB050::OnActionStart() {
  // The cursor stands one past the action being started, hence the minus one below; 0 or a value
  // beyond the queue has no such entry.
  const uint32_t cursor = work.queueCursor;
  if (cursor == 0 || cursor > static_cast<uint32_t>(kActionQueueSize)) return;
  if (work.queue[cursor - 1].rule.opcode != 50) return;
  const Vec4& s = motion.position;
  motion.yaw = motion.savedYaw = motion.targetYaw = CalcAngle2D(kRingCentre.x - s.x, kRingCentre.y - s.y) - kPi;
}

void CMonsB050::UpdateCamera() {
  GameMain* scene = GetGameMain();
  CCharMgr* leader = Leader();
  if (scene == nullptr || leader == nullptr) return;
  const Vec4 l = *leader->GetLookAtPoint();
  cameraTarget = motion.position.Sub(l);
  // Shortens the offset toward the boss without changing its ground direction: (20, 30) becomes
  // (10, 15). The focus thus stays near the character however far off the boss is.
  if (std::fabs(cameraTarget.x) > 10.0f) {
    cameraTarget.y = cameraTarget.y * 10.0f / std::fabs(cameraTarget.x);
    cameraTarget.x = std::copysign(10.0f, cameraTarget.x);
  }
  cameraTarget.AddAssign(l);
  cameraTarget.y = std::min(cameraTarget.y, l.y);
  cameraTarget.z = l.z + 1.0f;
  cameraTarget.w = 1.0f;
  SpecialCameraBlock block{};
  block.p[0].f = 12.0f;
  block.p[1].f = 0.87266f;
  block.p[2].f = 0.17453f;
  block.p[3].f = 1.0f;
  block.p[5].f = 1.5f;
  block.p[8].i = 3;
  block.p31 = &cameraTarget;
  scene->camera.SetSpecialMode(3, 0, 0);
  scene->camera.SetSpecialParam(&block);
}

// Breaks at most one node per call, so a heavy hit sheds its nodes over several ticks. The hidden
// flag is the only record that a node is broken. With 9000 maximum HP, 7500 gives 0.833: eight
// live nodes (0.889) lose one, then seven (0.778) hold.
void CMonsB050::BreakParts() {
  ModelNode* live[kSlots];
  int32_t count = 0;
  for (int32_t s = 0; s < kSlots; ++s) {
    if (slotParts[s] < 0 || slotNodes[s] == nullptr || (slotNodes[s]->m_attr & kAttrHidden) != 0) continue;
    live[count++] = slotNodes[s];
    // Slots are visited in rising order, so this ends as the highest live one; UpdateHeadLook uses
    // it to shift its aim.
    lastLiveSlot = s;
  }
  liveSlots = count;
  const float maxHp = GetParam(1);
  if (count == 0 || maxHp <= 0.0f) return;
  // As a fraction: eight nodes break below 8/9, 7/9 ... of the HP.
  const float h = (GetParam(2) - 1.0f) / maxHp;
  if (static_cast<float>(count) / 9.0f <= h) return;
  ModelNode* node = live[crt::rand() % count];
  SetModelAttrFlags(node, kAttrHidden);
  Vec4 p{};
  node->m_world.GetTranslation(p);
  p.w = 1.0f;
  if (GameMain* scene = GetGameMain())
    scene->RequestEffect(kBreakEffect, &p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, this, nullptr, this);
  if (CGame* game = GetGame()) game->soundTable.PlaySEOrVoiceAt(kBreakSound, &p.x, 100, 0, 0, 0, 1.0f, 0);
}

int CMonsB050::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  if (work.activated == 0 || status.hp < 1.0f) {
    liveSlots = kSlots;
    return CMonster::Update(think, lastTick, alwaysActive);
  }
  CGame* game = GetGame();
  if (game == nullptr || (game->EventStateBits & 0x4) == 0) UpdateCamera();
  BreakParts();

  const float rate = Step() * timeScale;
  if (GameMain* scene = GetGameMain()) {
    const Vec4 s = motion.position;
    const float g = scene->GetGroundHeight(&s) - 0.5f;
    groundLevel = g - kGroundSink;
    // Below g, the height moves a twentieth of the way to groundLevel per tick, and that level is
    // 1.12 under the ground. Above g, it is left alone.
    if (g > s.z) SetPos(s.x, s.y, s.z + rate * ((0.05f * groundLevel + 0.95f * s.z) - s.z));
  }

  const int32_t playing = GetAnimation(-1);
  const auto is = [playing](int32_t index) { return index >= 0 && index == playing; };
  if (is(motionIndex[2]) && layers[0].label == 1) {
    SetWorkVariable(34, WorkVariable(34) + 1);
    // Changing the label makes each pass through label 1 count once, however many ticks it lasts.
    layers[0].label = 2;
  }
  if (Idle() || is(motionIndex[0]) || is(motionIndex[1]) || is(motionIndex[2])) {
    // The position is read again because the step above may have changed its height, which this
    // drift must keep.
    const Vec4 s = motion.position;
    // The goal is the ring point in the direction of the ordered destination, not the one nearest
    // the boss. It closes 2.5 percent of the gap per tick, so 4 units off moves 0.1.
    const Vec4 q = RingPoint(Bearing(thinkState.order.destination.Sub(kRingCentre)));
    SetPos(s.x + rate * 0.025f * (q.x - s.x), s.y + rate * 0.025f * (q.y - s.y), s.z);
  }
  return CMonster::Update(think, lastTick, alwaysActive);
}

void CMonsB050::UpdateHeadLook() {
  CGame* game = GetGame();
  ModelNode* head = Head();
  if (game == nullptr || game->currentBoss != this || work.activated == 0) {
    headTransform.SetIdentity();
    return;
  }
  if (head == nullptr) return;
  // Takes the head's own correction out before measuring. Otherwise last tick's pitch would count
  // as animation and feed back into this one.
  head->m_override = const_cast<Mat44*>(&SharedIdentity());
  const float frame = head->m_timesrc != nullptr ? *head->m_timesrc : head->m_time;
  Mat44 m;
  GetNodeMatrixAtTime(head, &motion.worldCopy, frame, &m, 1, 0);
  Vec4 r{};
  Vec3Rotate(r, Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f), m);
  headPitch = CalcAngle2D(r.z, r.Length2());

  // With no look requested, the goal is the animated pitch itself, so the correction fades out
  // instead of snapping off.
  float goal = headPitch;
  if (const int32_t mode = WorkVariable(35); mode != 0) {
    CCharMgr* leader = Leader();
    CCharMgr* target = motion.target != nullptr && motion.target != leader ? motion.target : leader;
    const Vec4 x = target != nullptr ? target->motion.position : motion.position;
    Vec4 at{};
    m.GetTranslation(at);
    const Vec4 d = at.Sub(x);
    const float l = d.Length2();
    float z = d.z;
    // Lowering z here equals aiming above the target. The rise grows with distance up to 10 units
    // and with the highest live slot: slot 7 at distance 5 gives 2, slot 0 at 10 or more gives 3.
    if (mode == 2) z -= (0.75f + 0.25f * static_cast<float>(lastLiveSlot) / 7.0f) * (std::min(10.0f, l) / 10.0f * 4.0f);
    goal = WrapAngle(CalcAngle2D(z, l));
  }
  headPitchGoal = 0.5f * headPitchGoal + 0.5f * goal;
  // Only the difference from the animation is applied. If both pitches were 20 degrees and the
  // goal drops to 10, the eased goal is 15 and the turn is 5.
  MatRotationZ(headTransform, headPitch - headPitchGoal);
  head->m_override = &headTransform;
}
