/*
 * Fights by stepping a mode number: PlanActions repeats RunMode until a pass ends the call. Decide
 * picks either the attack forced by damage to the weak parts or a pair of attacks for the target's
 * distance, and each attack passes through a turn before it queues its motion and goes on to
 * returnMode. Think adds the work that belongs to a playing motion, such as the aim angle. Update
 * moves the camera, two hit volumes and the battle lines ahead of the base update. bossWork holds
 * the progress of the current plan, so the order in which it is set and cleared decides whether an
 * attack turns or fires.
 */
#include "enemy/boss2/mons_b0042.h"

#include <algorithm>
#include <cmath>

#include "actor/player.h"
#include "actor/voices.h"
#include "chardef/object_set.h"
#include "enemy/boss2/boss_kit.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"

namespace {

constexpr float kDeg = 0.0174533f;
constexpr int32_t kVoiceBusySound = 0x10000008;
constexpr int32_t kVoiceHalf = 0x2;
constexpr int32_t kVoiceAction = 0x8;
constexpr int32_t kVoiceLow = 0x10;
constexpr float kComboDamageShare = 0.075f;

// The position of a name here is its Entry value and its index in motionTable, so both lists have
// to change together.
constexpr BossMotionName kMotions[kB0042Motions] = {{"ANI_WAIT", 44}, {"ANI_ATK10", 10}, {"ANI_ATK12", 12}, {"ANI_ATK13", 13}, {"ANI_ATK14", 14}};

enum Entry : int32_t { kAtk10 = 1, kAtk12 = 2, kAtk13 = 3, kAtk14 = 4 };

struct Combo {
  int32_t first, second;
};
// The numbers are RunMode modes, not Entry values: 5 queues ATK10, 6 ATK12, 7 ATK13 and 8 ATK14.
// Mode 7 occurs just in the near table and mode 8 just in the other two.
constexpr Combo kNear[5] = {{6, 5}, {6, 7}, {5, 5}, {5, 7}, {5, 6}};
constexpr Combo kMiddle[5] = {{6, 5}, {5, 5}, {5, 6}, {8, 5}, {8, 6}};
constexpr Combo kFar[4] = {{5, 5}, {5, 6}, {8, 5}, {8, 6}};

CCharMgr* Controlled() {
  CGame* game = GetGame();
  return game != nullptr ? game->ControlledCharacter : nullptr;
}

}  // namespace

// A negative index answers false before the comparison, so an entry without a motion cannot match
// a negative result of GetAnimation.
bool CMonsB0042::Playing(int32_t entry) {
  const int32_t index = motionTable[entry].index;
  return index >= 0 && GetAnimation(-1) == index;
}

void CMonsB0042::ClearWorkVariables() {
  ScriptValue v{};
  v.SetInt(0);
  for (int32_t n = 33; n <= 36; ++n) SetInfo(&v, n);
  v.SetFloat(0.0f);
  for (int32_t n = 29; n <= 32; ++n) SetInfo(&v, n);
}

void CMonsB0042::AISetup() {
  CBossSAI_C::AISetup();
  CBossC_Camera::Reset();
  if (CGame* game = GetGame()) game->bossBarCount = 1;
  cameraPreset = 0;
  planMode = 1;
  returnMode = 2;
  restOverride = -1;
  ResetTurn(*this);
  ClearWorkVariables();
  comboSecond = 2;
  comboFirst = 2;
  EngageStunGuard(this);
  // The party's highest level raises the boss.
  CCharMgr* party[4];
  GetEngagedParty(party);
  int32_t level = 0;
  for (CCharMgr* c : party)
    if (c != nullptr) level = std::max(level, static_cast<int32_t>(c->GetParam(0)));
  // The level is raised but not lowered: a party at 40 leaves a boss at 45 alone. lastHp is read
  // after this, so the damage line compares with the health the fight starts with.
  if (level > static_cast<int32_t>(GetParam(0))) InitCharStatus(this, level);
  voiceFlags = 0;
  partyActionTicks = 0;
  lastHp = status.hp;
  damageVoiceCount = 0;
  ClearPartDamage(0);
  ClearPartDamage(1);
  FillMotionTable(motionTable, kMotions, kB0042Motions);
  lookRingCount = 0;
  lookRingIndex = 0;
  orbitOn = 0;
  orbitWord = 1;
  extraOn = 0;
  // cameraPreset was zeroed above, so this counts as a change and loads the targets before Snap.
  ApplyCameraPreset(1, 0, 1);
  Snap();
  hold = 60;
  state = 0;
}

int CMonsB0042::Think() {
  CCharMgr* player = Controlled();
  // Each tick of this motion rewrites variable 29 with a downward angle, so the aim follows the
  // character until the motion ends.
  if (Playing(kAtk12) && player != nullptr) {
    // A point 2 units ahead of the boss.
    const float a = 3.1415927f - motion.yaw;
    const Vec4& own = motion.position;
    const float bx = own.x - 2.0f * std::sin(a);
    const float by = own.y + 2.0f * std::cos(a);
    const Vec4* p = player->GetPos();
    // A character past the point in y counts as level with it, which leaves just the sideways
    // distance in h.
    const float py = std::min(p->y, by);
    const float h = std::hypot(p->x - bx, py - by);
    ScriptValue v{};
    // The angle comes from a triangle 9 high and h long: h of 0 gives -90, h of 9 gives -45, and a
    // large h approaches 0.
    v.SetFloat(std::atan2(h, 9.0f) / kDeg - 90.0f);
    SetInfo(&v, 29);
  }
  if (Playing(kAtk13) && layers[0].label == 1) ShovePartyBehind(this, Vec4{0.0f, -0.5f, 0.0f, 0.0f});
  swoonFlag = motion.stunTimers[0] != 0.0f ? 1 : 0;
  return 1;
}

void CMonsB0042::PlanActions() {
  // Mode 3 is left out so that the speed a turn runs at is not overwritten on the next call.
  if (planMode != 3) motion.speedFactor = 1.0f;
  for (int32_t pass = 0; pass < 8 && RunMode(); ++pass) {
  }
}

// An attack needs two visits. The first finds bossWork[1] at 0, marks it and starts a turn that
// comes back to the same mode; the second queues the motion. bossWork[1] must be 0 again before
// the next attack, or that one goes without its turn.
bool CMonsB0042::Attack(int32_t entry, int32_t restBase, float speed) {
  if (bossWork[1] == 0) {
    bossWork[1] = 1;
    StartTurn(*this, 0, planMode, speed);
    return false;
  }
  // The rest is drawn only once the turn is done.
  const int32_t rest = RestOrDraw(restOverride, 3, restBase);
  PushAction(static_cast<uint8_t>(motionTable[entry].opcode), 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  work.restAfterQueue = static_cast<float>(static_cast<int16_t>(rest));
  ++bossWork[2];
  // The override serves one attack; -1 makes the next one draw its own rest.
  restOverride = -1;
  thinkState.order.defaultCode = 3;
  planMode = returnMode;
  return false;
}

bool CMonsB0042::RunMode() {
  const int32_t tier = difficultyTier;
  switch (planMode) {
    case 0:
    case 4:
      planMode = 2;
      return false;
    case 1:
      StartTurn(*this, 90, 2);
      return false;
    case 2:
      Decide();
      return true;
    case 3:
      StepTurn(*this, -45.0f, 45.0f);
      return false;
    case 5:
      // Higher tiers rest less: the base is 25, 15 and 5 for tiers 0, 1 and 2, so tier 1 rests 15
      // to 18 ticks.
      return Attack(kAtk10, 25 - 10 * tier, 1.0f);
    case 6:
      // The target is set before the turn starts, so the turn already faces the controlled
      // character.
      if (bossWork[1] == 0) motion.target = Controlled();
      return Attack(kAtk12, 25 - 8 * tier, 1.5f);
    case 7:
      if (bossWork[1] != 0) {
        // Clearing after the turn also drops damage taken during it. Without the clearing, Decide
        // would see the same total and force this mode again.
        ClearPartDamage(0);
        ClearPartDamage(1);
      }
      return Attack(kAtk13, 10 - 4 * tier, 1.0f);
    case 8:
      if (bossWork[1] == 0) motion.target = Controlled();
      return Attack(kAtk14, 25 - 8 * tier, 1.0f);
    case 9: {
      // Each attack of the pair comes back here through returnMode. Returning true lets the mode
      // left by StepCombination run in the same call.
      returnMode = 9;
      StepCombination(planMode, restOverride, bossWork[0], bossWork[1], comboFirst, comboSecond);
      return true;
    }
    default:
      StartTurn(*this, 0, 2);
      return false;
  }
}

void CMonsB0042::Decide() {
  BeginDecision(*this);
  ClearWorkVariables();
  const int32_t h = GetHpPercent();
  // Negative totals count as 0 so that one part cannot cancel the other. With 10000 maximum health
  // the forced attack needs 750 damage over both parts.
  const float damage = std::max(GetPartTotalDamage(0), 0.0f) + std::max(GetPartTotalDamage(1), 0.0f);
  if (damage >= kComboDamageShare * status.maxHp) {
    planMode = 7;
  } else {
    // The distance is squared: 52 is about 7.2 units and 300 about 17.3.
    const float d = ruleTargetDistSqXY;
    Combo c;
    if (d < 52.0f) c = kNear[crt::rand() % 5];
    else if (d < 300.0f) c = kMiddle[crt::rand() % 5];
    else c = kFar[crt::rand() & 3];
    comboFirst = c.first;
    comboSecond = c.second;
    planMode = 9;
  }
  lastHpPercent = h;
}

int CMonsB0042::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  if (work.activated != 0) {
    UpdateCamera();
    // The orbit is on just for the base camera's update; the presets leave it off.
    orbitOn = 1;
    CBossC_Camera::Update(this, 1.5f, 0.0f, 0.0f, 20.0f, 3.0f);
    orbitOn = 0;
    // The two front hit volumes ride ahead of the boss.
    for (const int32_t i : {5, 6}) {
      CCharMgr* part = GetPart(i);
      SASet* entry = nullptr;
      if (part == nullptr || objectSetTable == nullptr ||
          objectSetTable->GetSASet(motion.objectSetIndex, i, &entry) == 0 || entry == nullptr)
        continue;
      SetPartMode(i, 1);
      const Vec4& own = motion.position;
      part->SetPos(own.x, own.y + (i == 5 ? 2.0f : 7.0f), own.z + entry->offset[2]);
    }
    UpdateVoices();
  }
  return CBossSAI_C::Update(think, lastTick, alwaysActive);
}

void CMonsB0042::UpdateCamera() {
  CCharMgr* player = Controlled();
  const Vec4 b = motion.position;
  const Vec4 p = player != nullptr ? *player->GetPos() : b;
  int32_t preset = 1;
  const int32_t process = layers[0].label;
  if (status.hp < 1.0f) {
    preset = 4;
  } else if (Playing(kAtk12) && process == 1) {
    preset = 2;
  } else if (Playing(kAtk14) && process == 1) {
    preset = 3;
    // Refreshed through the whole step, the timer keeps preset 3 in place for a while after it.
    bossTimer[0] = 10.0f;
  } else if (bossTimer[0] > 0.0f) {
    preset = 3;
  }
  // Zones with a dead band around 8 on how far the character stands behind.
  int32_t zone = std::clamp(cameraZone, 0, 1);
  const float behind = b.y - p.y;
  // A character 10 behind switches to zone 1, stays there at 7 and goes back below 6.5, so small
  // moves do not flip the camera.
  if (zone == 0 && behind > 9.5f) zone = 1;
  else if (zone == 1 && behind < 6.5f) zone = 0;
  Vec4 q = p;
  q.y = std::min(q.y, b.y - 1.5f);
  Vec4 look{(b.x + q.x) * 0.5f, (b.y + q.y) * 0.5f, (b.z + q.z) * 0.5f, 1.0f};
  const float ground = player != nullptr ? player->motion.lastGroundPoint.z : b.z;
  // The last ground height is used instead of the character's own, so a jump does not lift the
  // view.
  look.z = std::min(b.z, ground + 2.0f);
  PullLookWithin(look, q, preset == 4 ? 8.0f : 3.0f);
  lookAt = PushLookRing(lookRing, lookRingIndex, lookRingCount, look);
  ApplyCameraPreset(preset, zone, cameraArg);
  Advance();
}

void CMonsB0042::ApplyCameraPreset(int32_t preset, int32_t zone, int32_t arg) {
  // UpdateCamera calls this every tick; leaving on an unchanged preset keeps hold and state from
  // starting over.
  if (!CameraPresetRecord{&cameraPreset, &cameraZone, &cameraArg}.Change(preset, zone, arg)) return;
  const bool far = zone == 1;
  if (preset == 1) {
    const float t[5] = {far ? 18.0f : 16.5f, 46 * kDeg, far ? 3.5f : 3.75f, 0.0f, (far ? 13 : 2) * kDeg};
    std::copy(t, t + 5, target);
  } else if (preset == 2 || preset == 3) {
    const float t[5] = {far ? 22.0f : 20.0f, 46 * kDeg, far ? 2.0f : 2.5f, 0.0f, (far ? 25 : 18) * kDeg};
    std::copy(t, t + 5, target);
  } else if (preset == 4) {
    const float t[5] = {14.0f, 42 * kDeg, 2.25f, 0.0f, 4 * kDeg};
    std::copy(t, t + 5, target);
  }
  if (preset >= 1 && preset <= 4) {
    mode = preset == 4 ? 3 : 2;
    orbitOn = 0;
    extraOn = preset == 4 ? 1 : 0;
    state = preset == 4 ? 2 : 0;
    rate = preset == 4 ? 1.0f : 0.02f;
    if (preset == 4) hold = 90;
  }
  SetTargets();
}

void CMonsB0042::UpdateVoices() {
  if (GlobalFlagsSet(0x1 | 0x2) || status.hp < 1.0f) return;
  const float most = status.maxHp;
  const int32_t p = most < 1.0f ? 0 : std::clamp(static_cast<int32_t>(status.hp * 100.0f / most), 0, 100);
  CCharMgr* party[4];
  GetEngagedParty(party);
  bool acting = false;
  for (CCharMgr* c : party) {
    auto* member = dynamic_cast<CPlayer*>(c);
    if (member != nullptr && member->actionState != -1) acting = true;
  }
  if (acting) {
    ++partyActionTicks;
  } else {
    voiceFlags &= ~kVoiceAction;
    partyActionTicks = 0;
  }
  CGame* game = GetGame();
  const bool quiet = game == nullptr || game->soundTable.IsSoundPlaying(kVoiceBusySound) == 0;
  auto speak = [this](int32_t line, int32_t bit) {
    PlayCharVoice(this, line, -1, -1, 100);
    voiceFlags |= bit;
    lastHp = status.hp;
  };
  if (p < 50 && (voiceFlags & kVoiceHalf) == 0) {
    if (quiet) speak(616, kVoiceHalf);
    return;
  }
  if (p < 30 && (voiceFlags & kVoiceLow) == 0) {
    if (quiet) speak(619, kVoiceLow);
    return;
  }
  if (acting && partyActionTicks >= 30 && (voiceFlags & kVoiceAction) == 0) {
    if (quiet) speak(618, kVoiceAction);
    return;
  }
  // The share needed grows with each use: a loss of 10 percent of lastHp the first time, 20 the
  // second. A fall from 1000 to 890 is 11 percent and speaks just the first time.
  const float f = 0.1f * static_cast<float>(damageVoiceCount) + 0.1f;
  if (lastHp > f * most && (lastHp - status.hp) / lastHp >= f) {
    PlayCharVoice(this, 617, -1, -1, 100);
    ++damageVoiceCount;
  }
  lastHp = status.hp;
}

int CMonsB0042::ProcessDeath(int32_t think) {
  // UpdateCamera hands on the old argument, so this loads preset 4 once more with argument 0; the
  // recorded pair then stops further repeats.
  if (motion.deathTimer <= 0.0f && !(cameraPreset == 4 && cameraArg == 0)) ApplyCameraPreset(4, cameraZone, 0);
  return CBossSAI_C::ProcessDeath(think);
}
