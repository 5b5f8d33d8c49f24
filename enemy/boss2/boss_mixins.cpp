/*
 * Gives a boss four carried parts: an eased fight camera, a pool of minions, after-images and
 * vertical flight. Each keeps its own state, and none calls another. The camera works in a set
 * order: targets are written, SetTargets restarts the changed channels, Advance eases them and
 * Update pushes the result to the scene. A minion goes from a reserved record through a delay to a
 * respawned monster, and its record is freed once the dead body has faded and been parked far
 * away. Flight finds its braking point by simulating the stop ahead and then writes the boss's
 * height over the ground.
 */
#include "enemy/boss2/boss_mixins.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/arrange_base.h"
#include "actor/char_light.h"
#include "actor/object_factory.h"
#include "combat/color_fade.h"
#include "core/memory/mem_alloc.h"
#include "core/table/number.h"
#include "enemy/boss2/boss_base.h"
#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "script/expr/script_value.h"
#include "shell/frame_step.h"
#include "sound/sound_table.h"

namespace {

constexpr uint32_t kFrozenBit = 0x4;
constexpr uint32_t kMonsterKind = 0x4;
// Dead minions are parked at kParkX, far below this limit, so the test x < -50000 tells a parked
// body from one in play.
constexpr float kParkedBelowX = -50000.0f;
constexpr float kParkX = -100000.0f;
constexpr int32_t kPoseWord = 33;
constexpr int32_t kLookAheadSteps = 256;
// The damage kind monster code kills its minions with.
constexpr int32_t kKillDamageKind = 0x100;
// Cached animations a pose change restarts beside the wait.
constexpr int32_t kCachedRun = 4;
constexpr int32_t kCachedWalk = 7;

// The smooth step 3t^2 - 2t^3, exact at both ends.
float Ease(float t) {
  // The two early returns also keep the reciprocals below from dividing by zero.
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  const float a = 1.0f / t;
  const float b = 1.0f / (1.0f - t);
  // The terms in a and b cancel down to the plain polynomial. At t = 0.5 both are 2, and the sum
  // is 0.25 - 0.75 + 1 = 0.5.
  return (b - 2.0f + a) * t * t * t + (3.0f - 2.0f * b - a) * t * t + b * t;
}

}  // namespace

// ---- the fight camera ----

void CBossC_Camera::Reset() {
  static constexpr float kDefaults[kBossCameraChannels] = {16.0f, 0.6283188f, 4.0f, 0.0f, 0.1396264f};
  for (int32_t c = 0; c < kBossCameraChannels; ++c) {
    const float v = kDefaults[c];
    // Position 1 with equal start, end and output means settled, so the next Advance leaves the
    // channel where it is.
    tween[c] = {v, v, v, 1.0f, 1.0f};
    target[c] = v;
  }
  rate = 1.0f;
  mode = 1;
  state = 0;
  orbitOn = 1;
  extraOn = 1;
}

void CBossC_Camera::SetTargets() {
  for (int32_t c = 0; c < kBossCameraChannels; ++c) {
    BossCameraTween& t = tween[c];
    if (!(target[c] == t.end)) {
      // Starting from the current output, not the old end, keeps a channel that is retargeted
      // halfway from jumping.
      t.start = t.output;
      t.end = target[c];
      t.position = 0.0f;
    }
    // A channel whose target stayed the same gets the new rate too, so one still under way changes
    // speed without starting over.
    t.rate = rate;
  }
}

void CBossC_Camera::Snap() {
  for (int32_t c = 0; c < kBossCameraChannels; ++c) tween[c] = {target[c], target[c], target[c], 1.0f, rate};
}

void CBossC_Camera::Advance() {
  const auto step = static_cast<float>(GetFrameStep());
  for (BossCameraTween& t : tween) {
    // With a step of 1 and a rate of 1/30 a move takes 30 calls; the clamp then holds the channel
    // at its end.
    t.position = std::clamp(t.position + step * t.rate, 0.0f, 1.0f);
    t.output = t.start + (t.end - t.start) * Ease(t.position);
  }
}

bool CBossC_Camera::Update(CBossSAI_C* who, float extra, float limitA, float limitB, float orbit1, float orbit2) {
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (game == nullptr || scene == nullptr || who == nullptr) return false;
  if ((game->EventStateBits & kFrozenBit) != 0 || who->motion.deathTimer > 0.0f || state == 3) return false;
  SpecialCameraBlock block{};
  block.p[0].f = tween[0].output;
  block.p[1].f = tween[1].output;
  // The block's order is not the channel order: channel 4 goes into the third word, ahead of
  // channels 2 and 3.
  block.p[2].f = tween[4].output;
  block.p[3].f = tween[2].output;
  block.p[4].f = tween[3].output;
  // State 2 passes the whole hold once and turns to state 3, which makes later calls return early
  // until a new state is set.
  if (state == 2) {
    block.p[8].i = hold;
    state = 3;
  } else if (state == 0) {
    // While holding, a quarter of the remaining count is passed: a hold of 60 gives 15 on the
    // first push. The push that finds the hold at 0 passes 0 and moves on to the steady state.
    block.p[8].i = hold >> 2;
    if (hold == 0) state = 1;
  }
  // The block starts zeroed, so words skipped here or in the orbit part below reach the camera as
  // 0.
  if (extraOn != 0) {
    block.p[7].i = 1;
    block.p[5].f = extra;
  }
  if (orbitOn != 0) {
    block.p[6].i = 1;
    block.p[23].i = orbitWord;
    block.p[24].f = limitA;
    block.p[25].f = limitB;
    block.p[26].f = orbit1;
    block.p[27].f = orbit2;
  }
  // The block is a local but this pointer leads to the member, so the point it names outlives the
  // call.
  block.p31 = &lookAt;
  scene->camera.SetSpecialMode(mode, 0, 0);
  scene->camera.SetSpecialParam(&block);
  if (hold > 0) --hold;
  return true;
}

// ---- the minion pool ----

CBossC_Summon::~CBossC_Summon() {
  MemFree(records);
  records = nullptr;
  capacity = 0;
}

void CBossC_Summon::Setup(CBossSAI_C* owner, int32_t code, int32_t count, int32_t effect, int32_t sound,
                          float delay) {
  boss = owner;
  typeCode = code;
  appearEffect = effect;
  appearSound = sound;
  appearDelay = delay;
  // Calling Setup again drops the old records first; monsters they pointed to are left as they
  // are, and matching ones can be adopted again below.
  MemFree(records);
  records = nullptr;
  capacity = 0;
  // The product is checked in 64 bits because the allocation size is passed in 32 and would wrap
  // for a huge count.
  if (count <= 0 || static_cast<uint64_t>(count) * sizeof(SummonRecord) > UINT32_MAX) return;
  records = static_cast<SummonRecord*>(MemAlloc(static_cast<uint32_t>(count) * sizeof(SummonRecord), "CBossC_Summon"));
  // A pool that cannot be had refuses every request.
  if (records == nullptr) return;
  capacity = count;
  std::memset(records, 0, static_cast<size_t>(count) * sizeof(SummonRecord));
  int32_t taken = 0;
  for (uint32_t i = 0; i < GetArrangeObjectCount() && taken < capacity; ++i) {
    auto* m = dynamic_cast<CMonster*>(GetArrangeObject(i));
    if (m == nullptr || (m->kind & kMonsterKind) == 0 || m->typeCode != typeCode) continue;
    // Parameter 2 below 1 counts as dead throughout this pool. Dead and parked monsters stay
    // unadopted, which leaves them to RespawnMonster.
    if (m->GetParam(2) < 1.0f || m->GetPos()->x < kParkedBelowX) continue;
    const Vec4 at = *m->GetPos();
    Adopt(records[taken++], m, at);
  }
}

// Reserving only marks the record and its place; the effect, the delay and the monster itself
// follow in Update.
int32_t CBossC_Summon::Reserve(const Vec4& position) {
  for (int32_t i = 0; i < capacity; ++i) {
    if (records[i].state != kSummonFree) continue;
    records[i] = SummonRecord{};
    records[i].state = kSummonReserved;
    records[i].position = position;
    return i;
  }
  return -1;
}

void CBossC_Summon::Adopt(SummonRecord& record, CMonster* monster, const Vec4& position) {
  record.monster = monster;
  // The level comes from the boss's parameter 0, rounded; without a boss the monster keeps the
  // status it has.
  if (boss != nullptr) InitCharStatus(monster, RoundToInt(boss->GetParam(0)));
  record.position = position;
  monster->objFlags.revivePos = position;
  monster->ClearCombatMemory();
  record.state = kSummonLiving;
}

// Runs in two passes: a dead boss first takes its minions with it, then each record moves on by
// its state. The call returns as soon as one minion appears, so at most one arrives per call and
// the records after it wait for the next.
int32_t CBossC_Summon::Update() {
  if (boss == nullptr) return -1;
  if (boss->GetParam(2) < 1.0f) {
    for (int32_t i = 0; i < capacity; ++i) {
      SummonRecord& r = records[i];
      if (r.state == kSummonFree) continue;
      if (r.monster == nullptr) {
        // A reservation that has no monster yet is simply dropped, so nothing appears after the
        // boss has died.
        r = SummonRecord{};
      } else if (r.monster->GetParam(2) >= 1.0f) {
        // Living minions are killed through ordinary damage, so they pass through their death fade
        // and are parked by the loop below.
        const Vec4 at = *r.monster->GetPos();
        r.monster->ApplyDamage(at, at, r.monster->GetParam(1), kKillDamageKind, 0);
      }
    }
  }
  GameMain* scene = GetGameMain();
  for (int32_t i = 0; i < capacity; ++i) {
    SummonRecord& r = records[i];
    if (r.state == kSummonFree) continue;
    CMonster* m = r.monster;
    if (m != nullptr && m->GetParam(2) < 1.0f && m->motion.deathFade < 0.1f && m->motion.deathTimer > 0.0f) {
      // Out of play where RespawnMonster can find it again.
      SpinGuard lock(*m);
      // Position, revive position and home point all move together, so none of them still names
      // the old place in the field.
      m->SetPos(kParkX, 0.0f, 0.0f);
      const Vec4 parked{kParkX, 0.0f, 0.0f, 0.0f};
      m->position = parked;
      m->objFlags.revivePos = parked;
      m->homePoint = parked;
      SetColorFade(&m->motion.specularPulse, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
      UpdateColorFade(&m->motion.specularPulse, 1.0f);
      // Alpha 0 keeps the parked body invisible.
      m->motion.drawColour = Vec4{1.0f, 1.0f, 1.0f, 0.0f};
      r = SummonRecord{};
      continue;
    }
    if (r.state == kSummonReserved) {
      if (scene != nullptr) {
        if (appearEffect >= 0)
          scene->RequestEffect(appearEffect, &r.position, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr);
        if (appearSound >= 0) {
          // The effect plays at the minion's reserved place, but the sound is placed at the boss.
          const Vec4* at = boss->GetPos();
          GetGame()->soundTable.PlaySEOrVoiceAt(appearSound, &at->x, 100, 0, 0, 0, 1.0f, 0);
        }
      }
      r.state = kSummonWaiting;
      r.delayLeft = appearDelay;
    }
    // A record that has just left the reserved state falls through to here, so with a delay of 0
    // the minion appears in the same call. With a delay of 2 and a clock delta of 1, two calls
    // count down and the third brings it in.
    if (r.state == kSummonWaiting) {
      if (r.delayLeft <= 0.0f) {
        CCharMgr* back =
            scene != nullptr ? scene->RespawnMonster(typeCode - static_cast<int32_t>(kMonsterCodeBase), &r.position,
                                                     nullptr, 0)
                             : nullptr;
        auto* revived = dynamic_cast<CMonster*>(back);
        if (revived != nullptr) {
          const Vec4 at = r.position;
          Adopt(r, revived, at);
          return i;
        }
        // When no monster could be brought back, the record is freed and the request is lost
        // rather than tried again.
        r = SummonRecord{};
      } else {
        r.delayLeft -= boss->bossClockDelta;
      }
    }
  }
  return -1;
}

int32_t CBossC_Summon::CountFree() const {
  int32_t n = 0;
  for (int32_t i = 0; i < capacity; ++i)
    if (records[i].state == kSummonFree) ++n;
  return n;
}

// ---- after-images ----

CBossC_Zanzo::~CBossC_Zanzo() {
  if (active != 0)
    for (ModelView& view : views) FreeModelSubs(&view);
  active = 0;
  life = 0;
}

void CBossC_Zanzo::Attach(CMonster* who) {
  // Views from an earlier owner are freed before new ones are built over them.
  if (active != 0)
    for (ModelView& view : views) FreeModelSubs(&view);
  for (ModelView& view : views) {
    InitModelSubs(&view, who->motion.model, 0);
    UpdateModelSubs(&view);
  }
  owner = who;
  next = 0;
  active = 1;
}

void CBossC_Zanzo::Update() {
  if (active == 0 || owner == nullptr) return;
  // Ageing comes before the capture, so a new image starts with its full life.
  for (int32_t& t : ticksLeft)
    if (t > 0) --t;
  CGame* game = GetGame();
  // Setting life to 0 stops new images, while those already captured go on ageing to their end.
  if (life <= 0 || game == nullptr || TruncToInt(game->GameTickClock()) % 4 != 0) return;
  const int32_t i = next;
  UpdateModelSubs(&views[i]);
  // Both values are stored per image, so a later change of life does not disturb the fade of older
  // ones. With a life of 12, an image aged by 8 ticks has 4/12 of its opacity left.
  initialLife[i] = ticksLeft[i] = life;
  // The owner's opacity: whole while it lives, its death fade once it dies.
  opacities[i] = owner->motion.deathTimer > 0.0f ? owner->motion.deathFade : 1.0f;
  next = static_cast<int8_t>((next + 1) % kZanzoImages);
}

int32_t CBossC_Zanzo::LiveImages(ZanzoImage out[kZanzoImages]) const {
  if (active == 0) return 0;
  int32_t n = 0;
  // The slot before next holds the newest image; walking backwards with a wrap at 0 gives newest
  // first.
  int32_t i = next - 1;
  for (int32_t k = 0; k < kZanzoImages; ++k, --i) {
    if (i < 0) i = kZanzoImages - 1;
    if (ticksLeft[i] <= 0 || initialLife[i] == 0) continue;
    out[n++] = {i, static_cast<float>(ticksLeft[i]) * opacities[i] / static_cast<float>(initialLife[i])};
  }
  return n;
}

void CBossC_Zanzo::Draw(const Mat44* view, const Mat44* camera) {
  GameMain* scene = GetGameMain();
  if (active == 0 || owner == nullptr || (scene != nullptr && scene->altView != 0)) return;
  if (owner->work.activated == 0 || owner->motion.drawn != 1 || (owner->motion.stateBits & 0x4) != 0) return;
  ZanzoImage images[kZanzoImages];
  const int32_t n = LiveImages(images);
  for (int32_t k = 0; k < n; ++k) {
    const Vec4 colour{0.5f, 0.5f, 1.0f, images[k].alpha};
    DrawModelSubs(&views[images[k].index], view, camera, nullptr, 0xFFFFFFFFu, &colour, nullptr, -1, -1, nullptr);
  }
}

// ---- flight ----

void CBossC_Flying::Start(int32_t newMode, float wanted, float speed, float accel) {
  // The comparison is with the last target, not the current height, so repeating a request does
  // not restart the flight.
  if (std::fabs(wanted - targetHeight) < 0.01f) return;
  flightMode = newMode;
  flightPhase = 1;
  startHeight = height;
  targetHeight = wanted;
  maxSpeed = std::fabs(speed);
  // The lower limit keeps Update from dividing by zero and ensures that the final creep still
  // moves.
  acceleration = std::max(std::fabs(accel), 0.001f);
  // The sign of maxSpeed carries the direction for the whole flight. Velocity is not reset, so a
  // turn in mid-flight in an accelerating mode first works off the old speed.
  if (height > targetHeight) maxSpeed = -maxSpeed;
}

// The code is not masked, so bits outside the mask would be set in the rest of the word.
void CBossC_Flying::SetPoseCode(int32_t mask, int32_t code) {
  if (boss == nullptr) return;
  ScriptValue v{};
  boss->GetInfo(&v, kPoseWord);
  ScriptValue w{};
  w.SetInt((GetArgInt(v) & ~mask) | code);
  boss->SetInfo(&w, kPoseWord);
}

int32_t CBossC_Flying::GetPoseCode(int32_t mask) const {
  if (boss == nullptr) return 0;
  ScriptValue v{};
  boss->GetInfo(&v, kPoseWord);
  return GetArgInt(v) & mask;
}

void CBossC_Flying::Update() {
  CBossSAI_C* b = boss;
  if (b == nullptr) return;
  Vec4& ground = b->motion.lastGroundPoint;
  // A floor that drops away by more than 100 is taken as a gap.
  if (floor - 100.0f > ground.z)
    ground.z = floor;
  else
    floor = ground.z;
  const float dt = b->bossClockDelta;
  const bool down = maxSpeed < 0.0f;
  // da is the signed speed change of this update, negative on the way down.
  const float da = down ? -(dt * acceleration) : dt * acceleration;
  const float base = ground.z - 0.05f;
  const int32_t cur = b->GetScriptInt(0) & 0xf;
  const bool braking = flightMode == 1 || flightMode == 2;
  int32_t want = 1;
  switch (flightPhase) {
    case 1:
      if (flightMode == 1 || flightMode == 3)
        velocity += da;
      else if (flightMode == 2 || flightMode == 4)
        velocity = maxSpeed;
      // The sign test stops a fast speed in the old direction from counting as having reached the
      // new maximum.
      if (velocity * da >= 0.0f && std::fabs(velocity) >= std::fabs(maxSpeed)) {
        velocity = maxSpeed;
        flightPhase = 2;
      }
      want = !down ? 2 : (velocity < -(dt * acceleration) ? 3 : 1);
      break;
    case 2:
      want = down ? 3 : 2;
      break;
    case 3:
      if (braking) {
        if (std::fabs(velocity) >= std::fabs(da) + acceleration)
          velocity -= da;
        else
          velocity = down ? -acceleration : acceleration;
      }
      // Speed never falls below one acceleration toward the target while braking; at zero the boss
      // would hang short of it.
      velocity = down ? std::min(velocity, -acceleration) : std::max(velocity, acceleration);
      want = down ? 2 : 1;
      break;
    default:
      break;
  }
  height += dt * velocity;
  // Modes 3 and 4 skip the look-ahead and stop abruptly when they reach the target.
  if (braking && (flightPhase == 1 || flightPhase == 2)) {
    // Where the boss would stop if it braked from now on.
    float p = height;
    float v = velocity;
    for (int32_t k = 0; k < kLookAheadSteps; ++k) {
      v -= da;
      if (da < 0.0f ? v >= 0.0f : v <= 0.0f) break;
      p += dt * v;
    }
    // Rising at 0.5 from height 10 with a change of 0.1 per step, the simulated stop is near 11.0.
    // For a target of 11.2 one more tick at full speed would reach 11.5, and the gap of 0.2 is 2
    // ticks of creeping, within the limit of 5, so braking begins.
    const bool near = down ? velocity + p <= targetHeight : velocity + p >= targetHeight;
    const bool past = down ? p <= targetHeight : p >= targetHeight;
    if ((near && std::fabs(p - targetHeight) / acceleration <= 5.0f) || past) flightPhase = 3;
  }
  if (want != cur) {
    SetPoseCode(0xf, want);
    // The restart is limited to the wait and two cached animations, so a pose change does not cut
    // off an attack.
    const int32_t playing = b->GetAnimation(-1);
    if (playing >= 0 && (playing == b->cachedAnims[kAnimWait] || playing == b->cachedAnims[kCachedRun] ||
                         playing == b->cachedAnims[kCachedWalk]))
      b->ChangeAnimation(playing, -1, 1);
  }
  // Passing the target ends the flight in any mode and snaps the height to it, so an overshoot is
  // not kept.
  if (flightMode != 0 && (down ? height <= targetHeight : height >= targetHeight)) {
    flightMode = 0;
    flightPhase = 0;
    height = targetHeight;
    velocity = 0.0f;
    maxSpeed = 0.0f;
  }
  // Height is measured from the ground, so the boss follows the terrain even when no flight is
  // running.
  b->motion.position.z = height + base;
}
