// The ordinary enemies: rule-table monsters whose classes add small hooks
// where a kind needs behaviour its rule table cannot express (a set-up, a
// per-tick check, own rule conditions, a stance hook, an event-attack
// prompt, a special death), the enemies that turn a model node or dig, and
// those that summon, split and merge by reviving monsters the map placed.
#pragma once

#include <cstdint>

#include "enemy/boss2/boss_base.h"
#include "enemy/core/monster.h"

// ---- patterns the classes share ----
// Takes the monster into the claimer's group: its holder field goes from
// null to the claimer in one atomic step. True when the field then names
// the claimer (also when it already did).
bool ClaimMonster(CCharMgr* monster, CCharMgr* claimer);
// Clears the holder field only where it still names the releaser.
void ReleaseClaim(CCharMgr* monster, CCharMgr* releaser);
// Out of play: parked far to the side.
bool IsParked(const CCharMgr* monster);
void ParkMonster(CCharMgr* monster);
// A monster of the type code that a revival may take: fallen and faded,
// or parked.
bool IsFreeMonster(const CCharMgr* monster, int32_t typeCode);
// The first free monster of the type in the object array, or null.
CCharMgr* FirstFreeMonster(int32_t typeCode);
// Revives a defeated or parked monster of the type at the point, heading
// for the destination and playing the motion. Null when none is free.
CCharMgr* ReviveHelper(int32_t typeCode, const Vec4& at, CCharMgr* preferred, int32_t clear,
                       const Vec4& destination, const char* motionName);
// A revived helper is pushed away: R((0, -k x RandFloat, 0), angle).
void PushHelperAway(CCharMgr* helper, float k, float angle);
// The index of the motion in the kind's set, or -1.
int32_t MotionIndex(CCharMgr& c, const char* name);
// The world translation of a model node.
Vec4 NodeTranslation(const ModelNode& node);
// Move order 7 to the point: order time 10, facing held 10 ticks in mode 0.
void GoToPoint(CMonster& m, const Vec4& point);

class CMonsB099Base : public CMonsSAI {};

// Calls for help (condition 19): wakes idle monsters of its type close by.
class CMonsE0103 : public CMonsSAI {
public:
  int RuleCondition19() override;
};
class CMonsE5100 : public CMonsE0103 {};

// Returns to where it was disturbed.
class CMonsE0152 : public CMonsSAI {
public:
  int AIStep(int32_t think) override { return GatedRuleAIStep(think); }
  void AISetup() override;
  int Think() override;
  int RuleCondition19() override;
  int CustomBehaviour1() override;
  Vec4 savedPoint{};
  float returnTime = 0.0f;
};

// Collapses when level with its target; its death gives no rewards.
class CMonsE0205 : public CMonsSAI {
public:
  int AIStep(int32_t think) override { return ActivatedRuleAIStep(think); }
  void AISetup() override;
  int CustomBehaviour1() override;
  int ProcessDeath(int32_t think) override;
};

// Bursts 90 ticks after its chase began.
class CMonsE0303 : public CMonsSAI {
public:
  int AIStep(int32_t think) override { return ActivatedRuleAIStep(think); }
  void AISetup() override;
  int CustomBehaviour1() override;
  int ProcessDeath(int32_t think) override;
  float burstTime = -1.0f;
  float flashTime = 0.0f;
};

// Attacks while its target is not reeling (condition 19).
class CMonsE0403 : public CMonsSAI {
public:
  int RuleCondition19() override;
};

// A steady aura effect on one node.
class CMonsE0950 : public CMonsSAI {
public:
  int AIStep(int32_t think) override { return GatedRuleAIStep(think); }
  void AISetup() override;
  int Think() override;
  virtual const char* AuraNode() const { return "@Bone_head"; }
  virtual int32_t AuraEffect() const { return 1095010; }
  const Mat44* auraMatrix = nullptr;
  float effectTime = 0.0f;
};
class CMonsE0960 : public CMonsE0950 {
public:
  const char* AuraNode() const override { return "@Null_center"; }
  int32_t AuraEffect() const override { return 1096000; }
};

// A sound on entering a warp.
class CMonsE5302 : public CMonsSAI {
public:
  int AIStep(int32_t think) override { return GatedRuleAIStep(think); }
  void AISetup() override;
  int Think() override;
  int32_t lastOrder = 0;
};

// Keeps still, waking by its motion.
class CMonsE5306 : public CMonsSAI {
public:
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
};

// Stops at ledges after a retreat.
class CMonsE5453 : public CMonsSAI {
public:
  int AIStep(int32_t think) override { return GatedRuleAIStep(think); }
  void AISetup() override;
  int Think() override;
  int RuleCondition19() override;
  int32_t retreated = 0;
  float checkTime = 0.0f;
};

// Monsters a party member can strike with an event attack: the prompt sits
// on the prompt node, or the model root.
class CMonsEventAttack : public CMonsSAI {
public:
  int HasEventAttack() override { return 1; }
  void EventAttack() override;
  virtual ModelNode* PromptNode();
};
class CMonsE5610 : public CMonsEventAttack {};
class CMonsE5851 : public CMonsEventAttack {};

// Stays lying visibly once dead.
class CMonsB051 : public CMonsSAI {
public:
  int ProcessDeath(int32_t think) override;
};

// At most a few attackers at once (condition 19).
class CMonsB099 : public CMonsB099Base {
public:
  int RuleCondition19() override;
};
class CMonsE7007 : public CMonsB099 {};

// ---- turning nodes and digging ----
// A head that follows the target; its rotator comes from the arena.
class CMonsE5603 : public CMonsEventAttack {
public:
  CMonsE5603();
  ~CMonsE5603() override;
  int AIStep(int32_t think) override { return GatedRuleAIStep(think); }
  void AISetup() override;
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  ModelNode* PromptNode() override;
  BoneRotator* rotator = nullptr;
};

// An upper body that aims during its second attack.
class CMonsE0209 : public CMonsSAI {
public:
  int AIStep(int32_t think) override { return GatedRuleAIStep(think); }
  void AISetup() override;
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int ProcessDeath(int32_t think) override;
  BoneRotator rotator{};
  int32_t attack2 = -1;
};

// A node that tilts toward the controlled character during its third attack.
class CMonsE5300 : public CMonsSAI {
public:
  int AIStep(int32_t think) override { return GatedRuleAIStep(think); }
  void AISetup() override;
  int Think() override;
  BoneRotator rotator{};
  int32_t attack3 = -1;
};

// Lives under the ground and digs out near where it was buried.
class CMonsE0208 : public CMonsSAI {
public:
  int AIStep(int32_t think) override { return GatedRuleAIStep(think); }
  void AISetup() override;
  int Think() override;
  int RuleCondition19() override;
  int CustomBehaviour1() override;
  Vec4 buried{};
  Vec4 digPoint{};
  int32_t digThreshold = 2;
  float digDeadline = 0.0f;
  float searchRadius = 0.0f;
  float searchAngle = 0.0f;
};

// ---- summoning, splitting, merging ----
// Summons helpers of type 0x10000f as its HP falls.
class CMonsE0114 : public CMonsSAI {
public:
  // Activated as any gated class, but it thinks on the same step.
  int AIStep(int32_t think) override {
    Activate(0);
    return CMonsSAI::AIStep(think);
  }
  void AISetup() override;
  int RuleCondition19() override;
  int CustomBehaviour1() override;
  int32_t stanceTicks = 0;
  int32_t watchedMotion = -10000;
  int32_t nearHelpers = 0;
  int32_t summonsMade = 0;
  int32_t summonsAtCheck = 0;
};

// Summons helpers of type 0x10002e from its summon motion.
class CMonsE0601 : public CMonsSAI {
public:
  int AIStep(int32_t think) override { return GatedRuleAIStep(think); }
  void AISetup() override;
  int Think() override;
  int32_t summonMotion = -1;
  int32_t summonsMade = 0;
  float summonTime = -1.0f;
};

// Splits in two when it dies, unless it died weak.
class CMonsE5202 : public CMonsSAI {
public:
  int AIStep(int32_t think) override { return ActivatedRuleAIStep(think); }
  void AISetup() override;
  int ProcessDeath(int32_t think) override;
  virtual int32_t SplitType() const { return 0x10004e; }
  int32_t splitDone = 0;
};
class CMonsE5250 : public CMonsE5202 {
public:
  int32_t SplitType() const override { return 0x10004f; }
};

// Merges with a monster of type 0x100068 into one of type 0x100069.
class CMonsE5600 : public CMonsSAI {
public:
  int AIStep(int32_t think) override { return GatedRuleAIStep(think); }
  void AISetup() override;
  int Think() override;
  int RuleCondition19() override;
  int CustomBehaviour1() override;
  // A partner or reserve that goes is let go of.
  void ForgetObject(CArrangeBase* object) override;
  CCharMgr* partner = nullptr;
  CCharMgr* reserve = nullptr;
  int32_t mergeState = 0;
  int32_t mergeMotion = -1;
};

// Gathers up to four of its kind and merges them into one of type 0x100066.
class CMonsE5650 : public CMonsSAI {
public:
  static constexpr int32_t kMembers = 4;
  int AIStep(int32_t think) override { return GatedRuleAIStep(think); }
  void AISetup() override;
  int Think() override;
  int RuleCondition19() override;
  int RuleCondition20() override;
  int CustomBehaviour1() override;
  // A member or reserve that goes leaves the group.
  void ForgetObject(CArrangeBase* object) override;
  // Lets every member and the reserve go; the leader is a leader no more.
  void ReleaseGroup();
  // Members set, alive and not parked.
  int32_t CountLiving() const;
  CCharMgr* members[kMembers]{};
  CCharMgr* reserve = nullptr;
  int32_t gatherState = 0;
  int32_t leaderFlag = 0;
  Vec4 gatherPoint{};
};
