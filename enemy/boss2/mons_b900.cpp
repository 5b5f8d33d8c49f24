/*
 * Runs the boss as a loop of planner modes. PlanActions lets Decide choose a mode by HP; that mode
 * queues an action or starts a series, then hands StartTurn the mode to follow. Three counters
 * link the steps: bossWork[0] marks a series or rain as begun, bossWork[1] counts its attacks or
 * shots, and bossWork[2] counts attacks to time the rain. Decide clears the first two but keeps
 * the third. While the rain mode is held, Think reads script values to change the camera and drop
 * shots; Update handles the stun camera and the side parts.
 */
#include "enemy/boss2/mons_b900.h"

#include <cmath>

#include "actor/char_atari.h"
#include "chardef/object_set.h"
#include "enemy/boss2/boss_kit.h"
#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"

namespace {

constexpr float kDeg = 0.0174533f;
constexpr float kPi = 3.1415927f;
constexpr uint32_t kRainTypeA = 0x10009b;
constexpr int32_t kRainEffectA = 2900060;
constexpr int32_t kRainEffectB = 2900560;
constexpr uint32_t kAtariMask = 0x2a11;

// Row order matters: motionTable is indexed by these positions, and kRainEntry picks row 8, whose
// number 8 is also the opcode mode 9 queues.
constexpr BossMotionName kMotions[kB900Motions] = {{"ANI_WAIT", 44}, {"ANI_ATK1", 1}, {"ANI_ATK2", 2}, {"ANI_ATK7", 7}, {"ANI_ATK3", 3},
                            {"ANI_ATK4", 4},  {"ANI_ATK6", 6}, {"ANI_ATK5", 5}, {"ANI_ATK8", 8}};
constexpr int32_t kRainEntry = 8;

struct CameraPreset {
  float distance, fovDeg, elevationDeg, word3;
  int32_t word8, mode;
};
// Row n - 1 holds preset n. Preset 1 is the normal view, 2 is used during a stun and 3 to 5 are
// asked for by the rain's script value. Angles are in degrees until SetCamera converts them.
constexpr CameraPreset kPresets[5] = {{20.0f, 40.0f, 20.0f, 1.5f, 30, 3},
                                      {14.0f, 40.0f, 15.0f, 1.0f, 40, 3},
                                      {17.0f, 40.0f, 15.0f, 3.5f, 15, 2},
                                      {20.0f, 40.0f, 15.0f, 2.5f, 45, 3},
                                      {25.0f, 40.0f, 15.0f, 1.5f, 15, 3}};

// The rain by difficulty: ticks between shots and the cycle whose last
// shot falls close to the target.
struct RainPace {
  float interval;
  int32_t cycle;
};
RainPace RainPaceFor(int32_t difficulty) {
  switch (difficulty) {
    case 1: return {8.0f, 4};
    case 3: return {4.0f, 2};
    case 4: return {3.0f, 2};
    default: return {4.0f, 3};
  }
}

int32_t Difficulty() {
  CGame* game = GetGame();
  return game != nullptr ? game->GetDifficulty() : 2;
}

}  // namespace

// Repeating the current preset returns early, so callers may ask every tick without restarting the
// camera. The block receives the address of the boss's position, not a copy.
void CMonsB900::SetCamera(int32_t n) {
  GameMain* scene = GetGameMain();
  if (n < 1 || n > 5) {
    if (scene != nullptr) scene->camera.ClearSpecialMode();
    cameraMode = n;
    return;
  }
  if (cameraMode == n) return;
  const CameraPreset& p = kPresets[n - 1];
  SpecialCameraBlock block{};
  block.p[0].f = p.distance;
  block.p[1].f = p.fovDeg * kDeg;
  block.p[2].f = p.elevationDeg * kDeg;
  block.p[3].f = p.word3;
  block.p[8].i = p.word8;
  block.p31 = &motion.position;
  if (scene != nullptr) {
    scene->camera.SetSpecialMode(p.mode, 0, 0);
    scene->camera.SetSpecialParam(&block);
  }
  cameraMode = n;
}

// Mode 9 writes slot 35 and Think writes slot 34, so the range is zeroed before each decision to
// keep one plan's values out of the next.
void CMonsB900::ClearWorkVariables() {
  ScriptValue v{};
  v.SetInt(0);
  for (int32_t n = 33; n <= 36; ++n) SetInfo(&v, n);
}

void CMonsB900::AISetup() {
  CBossSAI_C::AISetup();
  // Must come before SetCamera(1): if the mode still read 1 from earlier, the preset would be
  // taken as current and not applied.
  cameraMode = 0;
  planMode = 1;
  ResetTurn(*this);
  if (CGame* game = GetGame()) game->bossBarCount = 0;
  SetCamera(1);
  SetCharAtariFlags(this, kAtariMask);
  FillMotionTable(motionTable, kMotions, kB900Motions);
}

int CMonsB900::Think() {
  // Mode 9 stays selected after its attack is queued, and bossWork[0] becomes 1 only then, so
  // shots can't fall before the attack exists.
  if (planMode != 9 || bossWork[0] != 1) return 1;
  const int32_t v = GetScriptInt(1);
  // Values 1 to 3 select presets 3 to 5 and 4 returns to preset 1. Any other nonzero value is
  // cleared without changing the camera.
  if (v >= 1 && v <= 3) SetCamera(v + 2);
  else if (v == 4) SetCamera(1);
  if (v != 0) {
    ScriptValue zero{};
    zero.SetInt(0);
    SetInfo(&zero, 34);
  }
  Rain();
  return 1;
}

// A shot needs the script's permission, the rain animation playing and the interval elapsed since
// the last shot. Mode 9 resets lastShotClock, and Decide has already zeroed the shot count.
void CMonsB900::Rain() {
  const int32_t index = motionTable[kRainEntry].index;
  if (GetScriptInt(3) == 0 || index < 0 || GetAnimation(-1) != index) return;
  const int32_t difficulty = Difficulty();
  const RainPace pace = RainPaceFor(difficulty);
  const float clock = motion.globalTimer;
  if (clock - lastShotClock < pace.interval) return;
  ++bossWork[1];
  lastShotClock = clock;
  float s;
  // With a cycle of 3, shots 2, 5, 8 and so on land 0.5 to about 0.75 from the target; the others
  // land 0.75 to about 6.9 away.
  if (bossWork[1] % pace.cycle == pace.cycle - 1) s = 0.5f + 0.25f * static_cast<float>(crt::rand() % 100) / 100.0f;
  else s = 0.75f + 6.25f * static_cast<float>(crt::rand() % 100) / 100.0f;
  const float a = 2.0f * kPi * static_cast<float>(crt::rand() % 100) / 100.0f;
  float dx = 0.0f, dy = 0.0f;
  if (motion.target != nullptr) {
    const Vec4* t = motion.target->GetPos();
    dx = t->x - motion.position.x;
    dy = t->y - motion.position.y;
  }
  // This is an offset from the boss, not a world position. Without a target, dx and dy stay 0 and
  // the shots fall around the boss itself.
  const Vec4 at{dx + s * std::cos(a), dy + s * std::sin(a), 0.0f, 1.0f};
  const int32_t id = static_cast<uint32_t>(typeCode) == kRainTypeA ? kRainEffectA : kRainEffectB;
  StartEffect(id, difficulty == 4 ? 0x44u : 0x2u, 0x10000u, 1.0f, 0, &at);
}

void CMonsB900::QueueWithStand(int32_t opcode, int32_t stand) {
  PushAction(static_cast<uint8_t>(opcode), 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  if (stand >= 1) PushAction(kStandOpcode, static_cast<uint16_t>(stand), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
}

int32_t CMonsB900::QueueNearAttack(int32_t stand, int32_t entry) {
  int32_t opcode;
  if (entry == 0) {
    constexpr int32_t kChoices[3] = {4, 6, 5};
    opcode = kChoices[crt::rand() % 3];
    // Closer than about 7.7 units (the square root of 60) opcode 4 is forced. Farther out it is
    // kept only when the target is within 5 degrees of straight ahead; otherwise 5 or 6 replaces
    // it.
    if (ruleTargetDistSqXY < 60.0f) opcode = 4;
    else if (opcode == 4 && std::fabs(ruleTargetBearing) >= 5.0f * kDeg) opcode = (crt::rand() & 1) != 0 ? 5 : 6;
  } else {
    opcode = motionTable[entry].opcode;
  }
  // Higher tiers rest less: tier 1 draws 8 to 15 ticks, tier 3 draws 0 to 7.
  if (stand < 0) stand = (crt::rand() & 7) + 4 * (3 - difficultyTier);
  QueueWithStand(opcode, stand);
  return 1;
}

int32_t CMonsB900::QueueFarAttack(int32_t stand, int32_t entry, int32_t skipChance) {
  // The skip roll applies only beyond about 8.7 units. Returning 0 means nothing was queued, which
  // mode 4 uses to take a short turn instead.
  if (ruleTargetDistSqXY > 75.0f && RollPercent(skipChance)) return 0;
  int32_t opcode;
  if (entry == 0) {
    const int32_t tier = difficultyTier;
    // The HP gate loosens with the tier: tier 0 needs 90 percent or less, tier 2 passes at 100.
    // The roll is then 25 percent plus 2 per tier.
    if (GetHpPercent() <= 5 * (tier + 18) && RollPercent(2 * tier + 25)) opcode = 7;
    else if (ruleTargetBearing < -5.0f * kDeg) opcode = 2;
    else if (ruleTargetBearing > 5.0f * kDeg) opcode = 1;
    else opcode = (crt::rand() & 1) != 0 ? 2 : 1;
  } else {
    opcode = motionTable[entry].opcode;
  }
  if (stand < 0) stand = (crt::rand() & 3) + 3 * (3 - difficultyTier);
  QueueWithStand(opcode, stand);
  return 1;
}

// Only mode 2 returns true, so a fresh decision is carried out in the same call. The cap of 8
// keeps the loop finite even if the mode remained 2.
void CMonsB900::PlanActions() {
  for (int32_t pass = 0; pass < 8 && RunMode(); ++pass) {
  }
}

void CMonsB900::EndCase(int32_t ticks) { StartTurn(*this, ticks, 2); }

bool CMonsB900::RunMode() {
  const int32_t tier = difficultyTier;
  // A queued attack leaves no rest and holds the turn still.
  auto queued = [this] {
    work.restAfterQueue = 0.0f;
    motion.speedFactor = 0.0f;
  };
  switch (planMode) {
    case 1:
      EndCase(90);
      return false;
    case 2:
      Decide();
      return true;
    case 3:
      StepTurn(*this, -45.0f, 45.0f);
      return false;
    case 4:
      queued();
      if (QueueFarAttack(-1, 0, (8 - tier) * 10) != 0) {
        ++bossWork[2];
        EndCase(0);
      } else {
        EndCase(crt::rand() % 11 + 10 - 3 * tier);
      }
      return false;
    case 5:
      queued();
      QueueNearAttack(-1, 0);
      ++bossWork[2];
      EndCase(0);
      return false;
    case 6: {
      queued();
      PushAction(3, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
      const int32_t t = (crt::rand() & 7) + 16 - 5 * tier;
      // The test keeps a negative draw, possible at high tiers, from wrapping to a huge stand in
      // the unsigned cast.
      if (t > 0) PushAction(kStandOpcode, static_cast<uint16_t>(t), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
      ++bossWork[2];
      EndCase((crt::rand() & 7) + 16 - 5 * tier);
      return false;
    }
    case 7:
    case 8:
      return RunSeries();
    case 9:
      // Takes two plans: the first queues the attack and leaves the mode at 9 so Think can rain,
      // the second ends it.
      if (bossWork[0] == 0) {
        ClearWorkVariables();
        lastShotClock = 0.0f;
        ScriptValue one{};
        one.SetInt(1);
        SetInfo(&one, 35);
        queued();
        const int32_t t = (crt::rand() & 7) + 22 - 6 * tier;
        QueueWithStand(8, t > 0 ? t : 0);
        ++bossWork[2];
        bossWork[0] = 1;
      } else {
        EndCase(0);
      }
      return false;
    default:
      EndCase(0);
      return false;
  }
}

// Each call queues one attack and returns to the same mode through StartTurn. A far series of 2 at
// tier 1 queues one attack with no stand and turn speed 2.25, then one with a stand of 12 to 19
// and speed 1, and the third call ends it. The whole series adds just one to bossWork[2].
bool CMonsB900::RunSeries() {
  const bool far = planMode == 7;
  const int32_t tier = difficultyTier;
  if (bossWork[0] == 0) {
    bossWork[0] = 1;
    ++bossWork[2];
    bossWork[1] = far ? (crt::rand() & 1) + 2 : ((crt::rand() & 3) == 3 ? 3 : 2);
  }
  if (bossWork[1] <= 0) {
    EndCase(0);
    return false;
  }
  ClearActions();
  int32_t stand = 0;
  float speed = 1.75f + 0.5f * static_cast<float>(tier);
  if (bossWork[1] <= 1) {
    stand = (crt::rand() & 7) + (far ? 4 : 5) * (4 - tier);
    speed = 1.0f;
  }
  work.restAfterQueue = 0.0f;
  motion.speedFactor = 0.0f;
  if (far) QueueFarAttack(stand, 0, 0);
  else QueueNearAttack(stand, 0);
  --bossWork[1];
  StartTurn(*this, 0, planMode, speed);
  return false;
}

void CMonsB900::Decide() {
  ClearActions();
  bossWork[0] = 0;
  bossWork[1] = 0;
  turnNextMode = 2;
  ClearWorkVariables();
  const int32_t h = GetHpPercent();
  const int32_t tier = difficultyTier;
  if (h >= 50) {
    const int32_t e = (100 - h) / 2;
    // At 70 percent HP, e is 15: mode 4 has a 55 percent chance, and failing that mode 5 is taken
    // over mode 6 at 60 percent.
    if (RollPercent(70 - e)) {
      planMode = 4;
    } else if (h < 90 + 4 * tier) {
      planMode = RollPercent(75 - e) ? 5 : 6;
    } else {
      StartTurn(*this, (crt::rand() & 3) + 6, 2);
    }
  } else {
    const int32_t e = 2 * (50 - h);
    // Crossing below half restarts the count, so the first decision there is the rain. Mode 9
    // itself adds one, which moves the count off the multiple of 8.
    if (lastHpPercent >= 50) bossWork[2] = 0;
    if (bossWork[2] % 8 == 0) planMode = 9;
    else if (RollPercent(e / 8 + 20)) planMode = 7;
    else if (RollPercent(e / 8 + 20)) planMode = 8;
    else if (crt::rand() % 100 < 20) planMode = 6;
    else planMode = RollPercent(e / 16 + 20) ? 5 : 4;
  }
  lastHpPercent = h;
}

int CMonsB900::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  if (work.activated != 0) {
    if (motion.stunTimers[0] != 0.0f) {
      // Camera and hit parameters change only on entering and leaving the stun; swoonFlag
      // remembers which side the last tick was on.
      if (swoonFlag == 0) {
        SetCamera(2);
        SetAllAtariParams(this, 2.0f);
      }
      swoonFlag = 1;
    } else if (swoonFlag == 1) {
      SetCamera(1);
      SetAllAtariParams(this, 1.0f);
      swoonFlag = 0;
    }
    // The two side hit volumes ride beside the boss on the world axes.
    if (CCharMgr* left = GetPart(0)) {
      SetPartMode(0, 1);
      SetPartMode(1, 1);
      const Vec4& own = motion.position;
      left->SetPos(own.x - 3.0f, own.y + 5.0f, own.z);
      if (CCharMgr* right = GetPart(1)) right->SetPos(own.x + 3.0f, own.y + 5.0f, own.z);
    }
  }
  return CBossSAI_C::Update(think, lastTick, alwaysActive);
}

int CMonsB900::ProcessDeath(int32_t think) {
  // A boss killed while stunned or raining may still hold another preset, so the normal one is
  // restored before the death timer runs.
  if (!(motion.deathTimer > 0.0f)) SetCamera(1);
  return CBossSAI_C::ProcessDeath(think);
}
