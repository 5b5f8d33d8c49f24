// The second boss family's base: shared boss state (wait motion, difficulty
// tier, eight countdown timers, work words, HP bookkeeping, a stun guard),
// its update, set-up and death, the helpers its bosses share and the node
// rotator that turns one model node by three eased angles.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "enemy/core/monster.h"

struct ModelNode;
struct Vec4;

// A motion of the boss's animation set and the action opcode that plays it;
// index -1 when the set lacks the motion.
struct BossMotionEntry {
  int32_t index;
  int32_t opcode;
};

// A boss's motion by name with the opcode its entry carries.
struct BossMotionName {
  const char* name;
  int32_t opcode;
};

constexpr int32_t kBossTimers = 8;
constexpr int32_t kBossWorkWords = 3;
constexpr int32_t kStandOpcode = 44;

class CBossSAI_C : public CBossSAI {
public:
  // Once activated: the clock delta, the timers, a motion change reported
  // to OnMotionChanged and the stun guard; then the monster update.
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  // The current boss lets go under a finished covering fade; with none
  // left the special camera ends. 0.
  int ProcessDeath(int32_t think) override;
  // Every boss's own set-up runs this first.
  void AISetup() override;
  // The animation playing changed since the last update.
  virtual void OnMotionChanged(int32_t /*newIndex*/, int32_t /*oldIndex*/) {}

  // 0 when the maximum HP is below 1; else the per cent, 0..100.
  int32_t GetHpPercent();
  // Turns toward the target within an absolute yaw window (degrees, in
  // either order) over the ticks.
  void TurnToTarget(float limitA, float limitB, int32_t ticks);
  // An effect owned by the boss, carried by the node matrix when one is
  // given; the id.
  int32_t StartEffect(int32_t id, uint32_t flags, uint32_t flags2, float scale, uint32_t extra,
                      const Vec4* position, const Mat44* node = nullptr);
  // Integer script work variable n (0..3).
  int32_t GetScriptInt(int32_t n);
  // Entry 0 becomes the wait motion; entries 1 .. count - 1 the named
  // motions of the character's object set (-1 where it has none).
  void FillMotionTable(BossMotionEntry* table, const BossMotionName* names, int32_t count) const;

  BossMotionEntry waitMotion{-1, kStandOpcode};
  int32_t difficultyTier = 0;  // -1..2
  float bossTimer[kBossTimers]{};  // ticks
  float bossClockLast = 0.0f;
  float bossClockDelta = 0.0f;  // never negative
  int32_t bossWork[kBossWorkWords]{};
  int32_t lastHpPercent = 0;
  int32_t swoonFlag = 0;
  int32_t lastMotionIndex = -1;
  uint8_t stunGuard = 0;  // set: the boss cannot be stunned
};

// False for a chance below 1, true above 99, else rand() % 100 < chance.
bool RollPercent(int32_t chance);
// The characters of the active party: the leader first, then the others in
// slot order; the rest of the four entries null. The count placed.
int32_t GetActiveParty(CCharMgr* out[4]);
// The characters of the active slots whose members are in the party or
// lead it (no guests), in slot order; the rest null. The count placed.
int32_t GetEngagedParty(CCharMgr* out[4]);
// The index of the character's motion of that name in its own kind; -1
// when it lacks it.
int32_t FindMotion(CCharMgr* c, const char* name);
// Contact parameters 1..7 of every own entry.
void SetAllAtariParams(CCharMgr* character, float value);
// Plays the clip from the model's current frame; nothing for a null model.
void PlayModelMotionAtFrame(ModelNode* model, const char* clip, int32_t flag);

// One turned model node. The node's matrix hook points at `matrix`, which
// the model update applies to the node each frame.
struct BoneRotator {
  struct Axis {
    float angle, lower, upper, speed, target;  // radians; speed per tick
  };
  // Binds the named node (none for a null or empty name) with every angle,
  // limit, speed and target 0. False only when a named node is missing.
  bool Attach(CCharMgr* owner, const char* nodeName);
  // Each axis (Y, X, Z) moves toward its target by speed x the elapsed
  // ticks, then is held within its limits; the matrix follows.
  void Update();
  // The target of Z, wrapped into [-pi, pi).
  void SetTargetZ(float angle);
  // The X axis: its current angle, limits, speed (kept positive) and
  // target (wrapped into [-pi, pi)).
  float GetAngleX() const { return x.angle; }
  void SetLimitsX(float lower, float upper);
  void SetSpeedX(float speed);
  void SetTargetX(float angle);

  Mat44 matrix{};
  CCharMgr* owner = nullptr;
  ModelNode* node = nullptr;
  float step = 0.0f;
  float clockLast = 0.0f;
  Axis y{}, x{}, z{};
};
