// The playable-character base: the state every party character needs on
// top of the character base.
#pragma once

#include <cstdint>

#include "actor/char_mgr.h"
#include "render/model_view.h"

struct MemberBlock;

// A point of the trail that party members walk along behind the leader.
// The head is embedded in the player; further nodes come from the arena
// ("flist").
struct FollowTrail {
  Vec4 headPos;
  uint32_t jumpPoint;  // 1 where the followed character changed height by more than 1.0
  FollowTrail* prev;   // always null on the head
  FollowTrail* next;
};

// Adds the follow point q to the trail of `head`: while the followed
// character is in the air above a drop, the tail only eases back; a rise
// of more than 1.0, or a point out of sight of the record two before the
// tail (else `from`), gets a node of its own; otherwise the tail moves to
// q unless another character stands in the way of the owner.
void AppendFollowPoint(FollowTrail* head, const Vec4& q, const Vec4& from, uint8_t leaderGrounded, CCharMgr* owner);
// The first node's position becomes the head's and the node is freed.
void AdvanceFollowTrail(FollowTrail* head);

// Entries of playerAnims that the character update reads.
enum PlayerAnim : int32_t {
  kPlayerAnimBom1 = 0,  // "ANI_BOM1" to "ANI_BOM3": the bomb throws
  kPlayerAnimBom3 = 2,
  kPlayerAnimFearS = 3,  // "ANI_FEAR_S"
  kPlayerAnimFear = 4,   // "ANI_FEAR"
  kPlayerAnimStepF = 5,  // "ANI_STEP_F"
  kPlayerAnimStepB = 6,  // "ANI_STEP_B"
  kPlayerAnimStagger = 7,  // "ANI_STAGGER"
  kPlayerAnimGuard = 8,   // "ANI_GUARD"
  kPlayerAnimDashS = 9,   // "ANI_DASH_S"
  kPlayerAnimDashE = 11,  // "ANI_DASH_E"
  kPlayerAnimSwimS = 12,  // "ANI_SWIM_S"
  kPlayerAnimMattock = 17,  // "ANI_MATTOCK"
  kPlayerAnimDashAtk = 18,  // "ANI_DASH_ATK"
  // Idle and move animations of their own, which the action prompt allows.
  kPlayerAnimDashL = 10,  // "ANI_DASH_L"
  kPlayerAnimSwimL = 13,  // "ANI_SWIM_L"
  kPlayerAnimSwimStep = 14,     // "ANI_SWIM_STEP"
  kPlayerAnimSwimAtk = 15,      // "ANI_SWIMATK"
  kPlayerAnimSwimTameAtk = 16,  // "ANI_SWIMTAMEATK"
  kPlayerAnimSlide = 19,   // "ANI_SLIDE", "ANI_SLIDE_L", "ANI_SLIDE_R"
  kPlayerAnimSlideL = 20,
  kPlayerAnimSlideR = 21,
};

// Trail operations. Pushing with reset 0 moves the trail's position into a
// new first node (dropped when memory is out) and takes the new position;
// a reset on the head empties the list, on a node it gives the position to
// the node before and frees the node and all after it.
void PushFollowTrail(FollowTrail* trail, const Vec4& position, int32_t reset);
// Frees the nodes after `node`, unlinks it from the node before and frees it.
void FreeFollowTrailNodes(FollowTrail* node);
// Frees the nodes between the head and `node` (or the end); `node` stays.
void TrimFollowTrail(FollowTrail* head, FollowTrail* node);
// Links the neighbours of a (non-head) node to each other and frees it.
void RemoveFollowTrailNode(FollowTrail* node);
// n below 1: the head; else the n-th node after it, or null.
FollowTrail* GetFollowTrailNode(FollowTrail* head, int32_t n);
// Exchanges two heads: each trail's nodes then hang from the other head.
void SwapFollowTrails(FollowTrail* a, FollowTrail* b);

class CPlayer;
// Snapshots the character's model into its next afterimage, which then
// lives the given ticks; the three afterimages are used in turn.
void StartAfterimage(CPlayer* character, int32_t lifetime);

// Member m's weapon attribute (-1 none); 0 outside members 0 to 9.
int32_t GetMemberWeaponAttribute(int32_t member);

class CPlayer : public CCharMgr {
public:
  CPlayer();
  ~CPlayer() override;

  void ResetMoveState(int32_t flag) override;
  int IsBusy() override;
  void ForgetObject(CArrangeBase* object) override;
  Vec4* GetLookAtPoint() override;
  float GetMoveSpeedFactor() override;
  int32_t GetAttackAttribute() override;
  // The scene's flash-move time while it runs, else the layers' own.
  float GetMutekiTime() override;
  // A fallen party member is down, never removed: 0.
  int ProcessDeath(int32_t think) override;
  // The party AI (combat/player_ai.cpp): the tick, the leader's
  // bookkeeping and, for members and the guest, the state machine below.
  int AIStep(int32_t think) override;

  // ---- the operations the party character adds, in this order ----
  // Ends a player action whose last phase has run out.
  virtual void PreThink(int32_t unused);
  virtual void StartPointMove();
  // Picks a monster to fight; forced skips the idle pacing and the roll.
  virtual void ChooseTarget(int32_t forced);
  // Pulls a member far from the leader back to following; the base pulls
  // nobody, the playable classes share PullBackOnLeash.
  virtual void CheckLeash() {}
  virtual void SeekItem();
  virtual void SeekBreakable();
  virtual void AIMove(int32_t guest);
  virtual int AIFight();
  virtual void PointMove();
  virtual int IsAttacking() { return 0; }
  virtual void FetchItem();
  virtual void BreakObject();
  virtual void AISkillUse();
  virtual void StartAttack();
  virtual void Hook97() {}
  virtual void Hook98() {}
  virtual void Hook99() {}
  // The charge's effects: once when it becomes ready, while it builds
  // (every 5 ticks) and while it is held (every 25).
  virtual void ChargeReadyEffect();
  virtual void ChargeBuildEffect();
  virtual void ChargeHoldEffect();
  // The class's start of a skill's action; 0 when it did not start. The
  // base starts none.
  virtual int32_t StartSkillAction(const SkillRecord* skill);
  virtual void ActionHook(int32_t) {}
  // Clears the scene's charge counter and ready word when this is the
  // leader.
  virtual void ClearCharge();
  // Called when a script takes the attack input of a window; classes that
  // open windows of their own on it replace it.
  virtual void OnAttackInput() {}
  // The skill-learning roll of a hit on a monster of the status level
  // (kill 1 for a killing blow).
  virtual void GainSkillExp(int32_t monsterLevel, int32_t kill);

  // The follow trail's upkeep of one AI tick: a back-off waypoint when the
  // way to the head is blocked, the tail, one random shortening pair.
  void UpdateFollowTrail();
  // The point the member makes for: the leader, or its formation point.
  void GetFollowPoint(Vec4* out);
  // The parts of AIMove: the walk along the trail (k the distance scale,
  // m the near factor), the upkeep of every state and the animation.
  void FollowLeader(bool guest, float k, float m);
  void FollowUpkeep(float step, bool guest);
  void ChooseLocomotion();
  // The member's animation while the dash tool is out; false when it
  // does not apply.
  bool DashTool(bool moving);
  // Picks one of the member's learned skills that costs at most `ceiling`
  // gauge units and enters the skill state (flags 2: no chance roll, the
  // leader's target may be taken over); 1 when chosen.
  int32_t TryAISkill(int32_t flags, int32_t ceiling);
  // A live effect with a hit radius lies within 30 degrees ahead, nearer
  // than `range` or than its radius plus `margin`.
  int32_t IsEffectAhead(float range, float margin);
  // Turns aside from such an effect; 1 while one still lies ahead.
  int32_t AvoidEffectAhead(float range, float margin);

  // The leash of the playable classes: outside following, a member further
  // than 16 units from the leader (any distance short of 100 while a boss
  // fights) and not attacking goes back to following; its target stays.
  void PullBackOnLeash();
  // The leader's script run: the charge glow follows the charge, which
  // events and other leaders clear (combat/player_charge.cpp).
  int RunActionScript(float rate, float rate2, int32_t layer) override;
  // The SP a skill of the cost asks (cost x 100) and what pays it: the
  // gauge for the leader, a full 10000 for anyone else. Always 0.
  int32_t GetSkillPayment(int32_t* cost, int32_t* budget, int32_t unused1, int32_t skillCost, int32_t unused2);
  // The leader's tick of input: locomotion, attacks, dodges, guard, dash,
  // charge and the presses the game scene takes. Always 1.
  int Control(int32_t unused) override;

  // The trail restarts at the leader's position.
  void ResetFollowPoint();
  // Equipment-instance records of this character: an id of -2 or less
  // means what the member wears. The record for the item's base id, else
  // the owner's default (0xFFFF) record; null without either.
  uint8_t* FindWeaponRecord(int32_t itemId);
  uint8_t* FindArmorRecord(int32_t itemId);
  uint8_t* FindAccessory1Record(int32_t itemId);
  uint8_t* FindAccessory2Record(int32_t itemId);
  uint8_t* FindAccessoryRecord(int32_t itemId, int32_t slot);

  // Frees the three afterimage snapshots (the model they copy is going).
  void FreeAfterimages();

  // Turns toward the turn target, meets group objects, moves and counts the
  // leader's walked distance.
  int Move(int32_t guest, int32_t lastTick) override;
  // Puts a living follower on a free point behind the leader.
  void WarpBehindLeader();
  // The map's areas the character stands in (poison, floors, traps,
  // updrafts, currents, pulls, lightning), then water: wading, breath,
  // drowning and the swimming lift; last a fall out of the world. The flag
  // is 1 unless play is held.
  void ApplyAreaEffects(int32_t flag);

private:
  uint8_t* FindEquipRecord(int32_t itemId, int32_t equipIndex, uint8_t kind);

public:

  FollowTrail followTrail{};
  // The follow point of the last trail update, raised.
  Vec4 lastFollowPoint{};
  int32_t trailTestFrom = 0;  // the trail-shortening cursors
  int32_t trailTestTo = 0;
  float learnTime = 0.0f;     // ticks since the last skill-learning roll
  float randomPhase = 0.0f;  // an angle in [0, 2 pi) chosen at construction
  uint8_t aiState = 0;       // PlayerAIState (combat/player_ai.h)
  uint8_t idleTimerOn = 0;   // set while idleTime runs
  int8_t detourTicks = 0;    // ticks of a detour round an obstacle left
  int8_t stuckCount = 0;     // consecutive ticks stuck while trying to move
  uint16_t aiCounter = 256;
  Vec4 slideVelocity{};
  Vec4 slideWork{};
  Quat slideTilt{0.0f, 0.0f, 0.0f, 1.0f};
  Quat drawnTilt{0.0f, 0.0f, 0.0f, 1.0f};
  Vec4 controlWork{};
  int32_t actionState = -1;
  int32_t actionPhase = 0;  // the player action's phase; non-zero makes IsBusy true
  float speedOverride = 0.0f;  // the party AI's move speed
  float idleTime = 0.0f;  // ticks counted while idleTimerOn is set
  // The class's squared attack distances.
  float nearSq = 1.0f;
  float farSq = 3.0f;
  // The last monster target and the ticks it is still remembered.
  CCharMgr* lastFoe = nullptr;
  float lastFoeMemory = 0.0f;
  float swimDepth = 0.9f;
  // Where the member stood when the party last landed: the follower
  // returns there while the party rests.
  Vec4 restPoint{};
  MemberBlock* memberBlock = nullptr;
  int16_t screenState = 0;  // 0 normal, 3 under water with item 738, 4 under water
  int16_t prevScreenState = 0;
  float playClock = 0.0f;
  int32_t wholeTicks = 0;
  float wholeTickFlag = 0.0f;
  float tickFraction = 0.0f;
  ModelNode* weaponNodes[3] = {};  // "Null_tg_Rhand", "Null_tg_Lhand", "Null_shield"
  int32_t lastWeaponDrawn = 0;
  ModelNode* attachNodes[4] = {};
  int32_t faceTexture = -1;
  float attackSpeed = 1.0f;
  int32_t playerAnims[22]{};  // "ANI_BOM1" to "ANI_SLIDE_R"
  uint8_t attrOverride = 0;
  // Set at each change while the flash-guard bonus time runs: the effects
  // the animation starts carry the mark.
  uint8_t flashGuardLatch = 0;
  float flashGuardBonus = 0.0f;
  // Set by combat while the character's attacks are to strike critically;
  // a leader change clears it.
  uint8_t forceCritical = 0;
  // Attribute bits that every hit of the character's effects carries.
  uint32_t addedAttributes = 0;
  // Player control's presses of this tick, consumed in the same tick.
  int32_t attackRequest = 0;
  int32_t avoidRequest = 0;
  // The flash-guard window (7 after a clean "Guard" press) and the time
  // after a guarded hit, both counting down.
  float guardWindow = 0.0f;
  float guardHitTimer = 0.0f;
  // Ticks left while a boss carries the character: set each update of the
  // carry, cleared when it lets go.
  float holdTime = 0.0f;
  // 4 after a dodge that met an attack: its whole part above 0 is the
  // window a Flash Move needs. -30 after any guard input; it moves toward
  // 0 from either side.
  float dodgeCooldown = 0.0f;
  // The glow after a flash guard over up to four model nodes.
  float flashGlowTimer = 0.0f;
  uint8_t flashGlowOn = 0;
  ModelNode* flashGlowNodes[4] = {};
  int32_t flashGlowTick = 0;
  // Time left in the dodge chain (10 after the first step, 7 after later).
  float dodgeWindow = 0.0f;
  // The volume a dodged attack must reach for a Flash Move.
  struct FlashMoveRecord {
    Vec4 position;
    float size;
    float height;
  };
  FlashMoveRecord flashMove{};
  // Grows while the character tries to move but stays in place (0..127).
  float blockedMoveCounter = 0.0f;
  Vec4 smoothedPos{};
  // The heading of the last dodge, and of a detour round an obstacle.
  float dodgeYaw = 0.0f;
  // The slow motion of a flash guard (ticks) and the steps of the current
  // dodge chain.
  float guardSlowTimer = 0.0f;
  // The heading of an evading step away.
  float detourYaw = 0.0f;
  int32_t dodgeCount = 0;
  uint8_t group3Floor = 0;
  // Set while a slide down a steep floor runs: player control and the
  // party's following play the slide animations.
  uint8_t slideStarted = 0;
  ModelView afterimages[3]{};
  float afterimageLife[3]{};
  float afterimageInitialLife[3]{};
  uint8_t nextAfterimage = 0;
  uint8_t afterimageRequest = 0;
  float afterimageTimer = 0.0f;
  float waterSurface = -100000.0f;
  // The map-area pass's own: ticks with the head under water (falling by 3
  // a pass once it is above), the trap's wait in ticks (the field step
  // counts it down), the height of the area floor met this pass, and the
  // surroundings word the pass clears for the update to fill.
  float breathTicks = 0.0f;
  float trapCooldown = 0.0f;
  // Ticks spent idle out of combat (the party AI sheathes the weapon by
  // it) and the armour's regeneration clock, both in ticks.
  float calmTime = 0.0f;
  float armourClock = 0.0f;
  float areaFloorHeight = 0.0f;
  uint32_t surroundings = 0;
  // The step-back of a stuck follower: which way it turns (non-zero one
  // side), how long it keeps away, and the turn toward a target yaw.
  int32_t sideWord = 0;
  float avoidTimer = 0.0f;
  float turnTargetYaw = 0.0f;

  // The party roster's part: the character this member follows (the
  // leader), and the orders the party AI carries out for the old leader,
  // which a leader change drops (combat/party_orders.cpp).
  CCharMgr* followed = nullptr;
  uint8_t fetchOrder = 0;      // 1 while an item order of the game runs
  int8_t engageCount = 0;      // while positive the member keeps fighting its target
  // A follow-up skill request: the SP ceiling in gauge units another
  // member's skill on a monster asks for; 0 none.
  int32_t followUpCeiling = 0;
  int32_t queuedSkill = 0;     // a skill player control queued; 0 none
  CArrangeBase* queuedSkillObject = nullptr;
  void ClearAiCommands();
  // Skill use's: the last skill's cost in gauge units (100 a percent, in two
  // copies; hits taken while the skill runs are softened by it) and half of
  // it, the ticks before the AI may start a skill of its own; the ticks
  // since the last warp behind the leader.
  int16_t lastSkillCost[2] = {};
  int32_t lastSkillHalfCost = 0;
  float aiSkillCooldown = 0.0f;
  float awayTime = 0.0f;
  // Following's weaving side (0 or 1) with the ticks until it is chosen
  // again, and the bump sway: the movement raises its time while the
  // character pushes against a wall or a monster, a follower steps back
  // when it runs high, and events clear both.
  int32_t weaveSide = 0;
  float weaveTimer = 0.0f;
  int32_t swayOn = 0;
  float swayTime = 0.0f;
};

// The character as a party character (kind bit 0 and a CPlayer), or null.
CPlayer* AsPlayer(CCharMgr* character);
