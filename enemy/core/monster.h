// The monster base: CMonster under every monster and boss, with its work
// area, its per-frame update (activity hours, disappearing and coming back),
// the action opcodes every monster acts by and the action queue the bosses
// run them from; the rule-table monsters and the first boss family derive
// from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "actor/char_mgr.h"
#include "enemy/core/monster_ai_rule.h"

class CGame;
struct SpecialCameraBlock;

// A queued action: a rule record of which the opcode and parameter count,
// its five words, and a default movement mode that stands in for the
// character's own while the entry runs (0 none).
struct MonsterActionEntry {
  MonsterAIRule rule;
  float words[5];
  uint32_t followUp;
  // Set while the entry holds the default mode its follow-up replaced, so
  // that a replaced mode of 0 is put back too.
  uint8_t holdsDefault;
};

// A death attack armed by opcodes 30..37; it can be broken while time is
// left, by damage or hits on the body (part -1) or on one part.
struct DeathAttackRecord {
  float timeLeft;  // ticks
  float timeLimit;
  int32_t damageThreshold;
  int16_t hitThreshold;
  int8_t partIndex;
  uint8_t armed;
};

constexpr int32_t kDeathAttacks = 8;
constexpr int32_t kMainRules = 8;
constexpr int32_t kChainedRules = 64;
constexpr int32_t kMonsterVariables = 8;
constexpr int32_t kMonsterCountdowns = 16;
constexpr int32_t kActionQueueSize = 16;
constexpr int32_t kSharedAiVariables = 8;

// The eight AI variables every rule-table monster shares.
int32_t* SharedAiVariables();

// The part of the work area that a reset clears in one go.
struct MonsterWork {
  uint8_t firstUpdateDone;
  uint8_t activated;  // set at the first think; set-up runs once a life
  uint8_t onceFlag;
  int8_t deathAttackFires;  // -1 holds
  float mainCooldowns[kMainRules];
  float chainCooldowns[kChainedRules];
  int32_t variables[kMonsterVariables];
  DeathAttackRecord deathAttacks[kDeathAttacks];
  float ruleRestTimer;   // ticks; set from each executed action's rest time
  int32_t targetHold;    // think steps the target is kept
  float countdowns[kMonsterCountdowns];  // the classes' cool-downs, lowered by the queue
  MonsterActionEntry queue[kActionQueueSize];
  float queueRestTimer;  // ticks
  uint32_t queueCount;
  uint32_t queueCursor;  // the next entry to run
  float restAfterQueue;  // ticks; the rest a finished queue leaves
};

// The water state bits of the think step.
constexpr uint8_t kWaterIn = 0x1;
constexpr uint8_t kWaterSubmerged = 0x2;
constexpr uint8_t kWaterSwimming = 0x4;

class CMonster : public CCharMgr {
public:
  CMonster();

  int Init() override;
  int IsMonster() override { return 1; }
  // Each frame: the first update's copies, waking by a hit, the activity
  // hours, then the character update with the same arguments.
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  // The hit streak ends 90 ticks after the last hit; then the character's
  // own think step, whose result this is.
  int AIStep(int32_t think) override;

  // Each dead tick: the rewards once, the downed body, and the timeline of
  // the death timer that brings the monster back home. 1 only while it lies
  // faded in "ANI_DEAD2" with state bit 0x200 and the base death is done.
  int ProcessDeath(int32_t think) override;

  // ---- the monster's own virtual operations, in their order ----
  // Keeps the target while the hold runs, drops a parked, dead or monster
  // target, chooses by the targeting mode and falls back on the controlled
  // character.
  virtual void UpdateTarget(int32_t unused);
  // Counts the seconds of a return home up to 120, on every 30th tick;
  // nothing while a boss is current.
  virtual void TickReturnHome(int32_t unused);
  // Death attack 1..8 has fired; 0.
  virtual int DeathAttackHook(int32_t /*attack*/) { return 0; }
  // An action queue has run to its end.
  virtual void OnQueueDone() {}
  // A queued action has started.
  virtual void OnActionStart() {}
  // The class's one-time set-up at activation.
  virtual void AISetup() {}
  // The queue is idle and rested: the class queues its next sequence.
  virtual void PlanActions() {}
  // The class's per-tick check: 0 stops this tick's thinking.
  virtual int Think() { return 1; }

  // A fresh monster's AI: no rule chain, queue, death attack, timer,
  // movement order, facing hold, stance or path.
  void ClearWork();
  // Once a life: a boss becomes the current boss, engaged; the queue and
  // the ailments are cleared and the class's set-up runs. 1 when already
  // activated, else 0 (the step that activates thinks no further).
  uint32_t Activate(int32_t isBoss);
  // The target is chosen; with no boss current a monster being led home is
  // placed on its home point (1); otherwise the class's Think decides.
  uint32_t ThinkGate();
  // The AI step of the queue-driven enemies that never become the current
  // boss.
  int GatedQueueAIStep(int32_t think);

  // Executes the opcode of a rule or queue entry. From a rule (given words
  // 0) w1..w3 are the rule's expressions evaluated for the monster and w4,
  // w5 are 0; otherwise the words are used as given.
  void ExecAction(const MonsterAIRule* rule, int32_t useGivenWords, float w1, float w2, float w3, float w4,
                  float w5);
  // The new count, or -1 with nothing queued when 16 entries wait.
  int32_t PushAction(uint8_t opcode, uint16_t parameter, float w1, float w2, float w3, float w4, float w5,
                     uint32_t followUp);
  void ClearActions();
  // Executes the opcode at once with the words as given (and no rest).
  void ExecActionNow(uint8_t opcode, uint16_t parameter, float w1, float w2, float w3, float w4, float w5);
  // One tick of the queue: 0 when a death attack took the tick or an entry
  // started, else 1.
  int32_t RunActionQueue();
  // Part -1: the body's damage record, else that part's.
  void ResetDamageCount(int32_t part);
  // The armed death attacks count down: the first whose time is out fires
  // and takes the tick (1); one broken by a swoon, or by damage above and
  // hits at least its thresholds, starts the motion given (else a swoon).
  int32_t DeathAttack(const char* motionName);
  // Enters a boss camera mode from the 22 values of a boss's camera.
  static void SetBossCamera(float a1, float a2, float a3, float a4, float a5, int32_t a6, int32_t a7, float a8,
                            int32_t a9, const Vec4* a10, int32_t a11, float a12, float a13, float a14, int32_t a15,
                            int32_t a16, int32_t a17, int32_t a18, float a19, float a20, float a21, float a22);

  // An integer work variable (33..36) through the character information,
  // as scripts read and write it.
  int32_t WorkVariable(int32_t n);
  void SetWorkVariable(int32_t n, int32_t value);

  MonsterWork work{};
  const MonsterAIRule* chainRule = nullptr;  // null: the next evaluation starts with the main rules
  int32_t chainRuleIndex = -1;
  // The target's squared horizontal distance and bearing relative to the
  // facing, as the character's AI step measured them on its last step.
  float ruleTargetDistSqXY = 0.0f;
  float ruleTargetBearing = 0.0f;
  DeathAttackRecord* lastArmedDeathAttack = nullptr;
  float savedSize = 0.0f;  // the shadow size at the first update
  // The party's hits: the clock tick of the last, the hits taken, those by
  // members other than the leader, the class of the last.
  uint32_t lastHitTime = 0;
  uint16_t hitStreak = 0;
  uint16_t hitStreak2 = 0;  // cleared with the streak
  int16_t lastHitKind = 0;
  uint16_t hitRewardCount = 0;  // money-stealing hits taken
  // The item-stealing hits that have taken a drop.
  int32_t stealCount = 0;
  int32_t killerTypeCode = 0;  // the party character that felled it
  uint8_t keepReacting = 0;    // set: a killing blow takes no kill lock

  // Returns left to a monster that comes back after death; its death sets
  // it and each return counts it down.
  int8_t resurrectionCount = 0;
  // Where the monster belongs and where it heads (its idle wander point);
  // whether it is awake.
  Vec4 homePoint{};
  Vec4 targetPoint{};
  int32_t awake = 0;
  // The think step's own: a per-monster value from a creation counter (never
  // an address, so replays repeat) that spreads the sight tests and the chase
  // trail's map tests over the ticks; the horizontal unit vector that facing
  // mode 3 turns toward; the water under the monster with its state bits
  // (kWater...) and the last places it stood dry and submerged.
  uint32_t thinkPhase = 0;
  Vec4 facingDirection{};
  float surfaceHeight = 0.0f;
  uint8_t waterState = 0;
  Vec4 lastDryPos{};
  Vec4 lastSubmergedPos{};
  int32_t statusWord = 0;
  // How the monster's AI moves it, set by its action scripts; modes 1 and
  // 2 make a landing registration of a state-0x2000000 monster switch at once.
  uint8_t aiMoveMode = 0;
  // Where a placed monster rests, and the status word cleared with the first.
  Vec4 restingPoint{};
  int32_t statusWord2 = 0;
  // A boss's phase word; boss B054 keeps its current attack in it, and
  // breaks guards during its grab (11).
  int32_t bossState = 0;
  // What the monster remembers of its fights; a respawn may forget it.
  struct CombatMemory {
    uint8_t flag;
    struct {
      int16_t id;
      int16_t count;
    } hits[5];
    struct {
      int32_t id;
      int32_t words[3];
    } records[4];
    int32_t counters[2];
  } combatMemory{};
  void ClearCombatMemory();
  // The body's downed time is over: it can no longer be hit and goes as
  // every body does, fading out from the death timer's 10. Hit resolution
  // calls it when the body's last hit is used.
  void EndDownedTime();

protected:
  // Activation, the think gate and, for a queue-driven AI, the queue; then
  // the base step. isBoss makes the monster the current boss.
  int QueueAIStep(int32_t think, int32_t isBoss);

private:
  // The rewards of a death, once: the downed body or none, the drops, the
  // money, the sound, experience and the kill counts.
  void GiveDeathRewards();
  // A monster's return: "ANI_RESURRECT" at its home point (or, with
  // takeHomeHere, where it stands, taken as home), faded in from the death
  // timer's return value.
  void StartReturn(bool takeHomeHere);
  // What the body or the part shows of a death attack.
  enum class DeathAttackShow { kBroken, kCounting, kFired };
  void ShowDeathAttack(int32_t part, DeathAttackShow show, int32_t threshold, float damage, float timeLeft);
  // Within its hours the monster is present, a vanished one coming back on
  // its own staggered tick; outside them it leaves, by its disappearing
  // motions where it has them, or where nobody sees it.
  void StepActivityHours();
  void Reappear();
  // A warp to the point over the parameter's ticks: faded out, placed, and
  // faded in again.
  void StartWarp(const Vec4& point, int32_t parameter);
};

// The effect with the character as its owner, on the world matrix given,
// else at the character's position; the slot, or -1 without a scene.
int32_t RequestEffectOn(CCharMgr& owner, int32_t id, const Mat44* matrix);

// The party member (of the ten) with the lowest, else the highest, current
// HP; ties keep the lower slot; null when no slot holds a character.
CCharMgr* PartyMemberByHp(CGame& game, bool lowest);

// A monster driven by its rule table alone.
class CMonsSAI : public CMonster {
public:
  // Activated at once; a living monster lying in "ANI_DEAD2" stands up;
  // the rule table's turn unless the AI mode is 1; then the base step.
  int AIStep(int32_t think) override;
  // The rule table's turn: the target and the return home, then up to four
  // passes over the rules; at most one action that moves the monster or
  // starts a motion per call. 1 when a long return home placed it home.
  int RunRules();
  // Condition 0..22 on the subject (null: the monster itself); others false.
  int TestCondition(int32_t code, CCharMgr* subject);
  // Codes 17..24 test a monster variable, 25..32 a shared one; others pass.
  int TestVariable(int32_t code, int32_t operand);
  // Codes 1..8 change a monster variable, 9..16 a shared one (127 adds 1,
  // -128 takes 1, else stores); 33 clears both sets, 34 the monster's, 35
  // the shared ones.
  void ApplyVariableOp(int32_t code, int32_t operand);
  // 1..64 select a chained rule, 255 stops the rule AI, the rest end the
  // chain. Nothing without a rule table.
  void SetNextRule(int32_t code);
  // The rule step after activation and the think gate.
  int GatedRuleAIStep(int32_t think);
  // The rule step after activation, without the think gate.
  int ActivatedRuleAIStep(int32_t think);

private:
  // Every test of a rule, in order, with its cool-down.
  bool RuleHolds(const MonsterAIRule& r, float cooldown, float targetAngle);
};

// The first boss family, and the base of the other two.
class CBossSAI : public CMonster {
public:
  // As the current boss: activation, think gate, the action queue.
  int AIStep(int32_t think) override;
  // The current boss is let go once the death has played 20 ticks under a
  // finished covering fade; the special camera ends with it; the body can
  // no longer be hit. 0.
  int ProcessDeath(int32_t think) override;
  // The current boss is let go once the death has played 20 ticks under a
  // finished covering fade; with no boss left the special camera ends.
  void LetGoAsCurrentBoss();
};
