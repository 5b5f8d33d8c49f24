// The character base: every character and field object derives from
// CCharMgr, which carries the state that movement, contact, combat,
// animation and drawing share. Its 83 virtual operations keep one order;
// those whose bodies belong to later work or to other subsystems have
// default bodies in files of their own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "actor/anim_layer.h"
#include "actor/speed_work.h"
#include "actor/arrange_base.h"
#include "actor/calc.h"
#include "script/statement.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"

class CCharMgr;
class ScriptBase;
struct AnimeSet;
struct CharAtari;
struct EffectHitInfo;
// The hit block an effect carries: what hit resolution reads of a hit.
using HitParams = EffectHitInfo;
struct LightSetCalc;
struct MemberBlock;
struct ModelNode;
struct MonsterAIRule;
struct ObjectSet;
struct ObjectSetTable;
struct ScriptArg;
struct ScriptValue;
struct SkillRecord;
struct SASet;
struct SweepResults;

// The status timers in ticks (active while above 0): the seven ailments
// that hits and scripts inflict (0 to 6, the resistances follow this
// order), four boons and four further states.
enum AilmentKind : int32_t {
  kAilmentPoison = 0,
  kAilmentParalyze = 1,
  kAilmentHeavy = 2,
  kAilmentFlame = 3,
  kAilmentFreeze = 4,
  kAilmentMisfortune = 5,
  kAilmentCurse = 6,
  kAilmentDefenseUp = 7,
  kAilmentStrengthUp = 8,
  kAilmentHpHealing = 9,
  kAilmentSpHealing = 10,
  kAilmentAura = 11,   // the character's hit rolls succeed
  kAilmentHalt = 12,   // hidden: taken out of play, its target size held at 0
  kAilmentHalt2 = 13,  // stagger
  kAilmentFear = 14,   // counts down only
  kAilmentCount = 15,
};
constexpr int32_t kAilmentsInflicted = 7;
struct AilmentState {
  float timers[kAilmentCount];
};
static_assert(sizeof(AilmentState) == 60);

// A colour pulse applied when the model is drawn.
struct ColorFade {
  Vec4 current;
  Vec4 colourB;
  Vec4 colourA;
  float clock;
  float fadeIn;
  float hold;
  float fadeOut;
  uint32_t flag;  // set: new colours are taken as given, else scaled
};

struct AttributePair {
  uint8_t attr;  // 0 with value 0: a free pair
  uint8_t value;
};

// The status block. Its first 40 bytes and the 40 after them are what a
// party member's stored status keeps.
struct CharStatus {
  int16_t level;
  int16_t sizeClass;
  float maxHp;
  float hp;
  float strength;
  float defence;
  float experience;
  float money;
  AttributePair attrs[6];
  uint32_t bonus[10];  // the level bonus and the bonuses after it
};
static_assert(offsetof(CharStatus, bonus) == 40 && sizeof(CharStatus) == 80);

// A character kind's AI data as its script-AI file gives it.
struct AiSettings {
  int32_t scriptHandle;  // the kind's AI script in the script text store
  uint8_t ruleMode;
  int8_t targeting;
  uint8_t waterBehaviour;  // 1 floats at the surface, 2 swims
  int8_t firstRule;
  int8_t defaultOrder;
  uint8_t reserved9[3];
  float floatHeight;  // the surface height a swimmer keeps to
};
static_assert(sizeof(AiSettings) == 16);

struct AiBlock {
  AiSettings settings;
  const MonsterAIRule* rules;  // the kind's 72 rules, shared by its characters
};

struct ObjectFlagsBlock {
  uint32_t objectFlags;  // field objects
  // The update's tick accumulator: each whole tick it counts the order
  // timer and the turn counter down and the think step's update counter up.
  float aiFraction;
  uint32_t turnCounter;
  Vec4 revivePos;  // x, y, z: where a monster comes back
  float activeStartHour;
  float activeEndHour;
  uint8_t vanishAtEnd;
};

// The perception machine of the think step.
enum AlertState : int32_t {
  kAlertNew = 0,        // takes its home point where it stands
  kAlertReset = 1,      // 1 and 2 reset the watch and go idle
  kAlertGiveUp = 2,
  kAlertIdle = 3,       // wandering near home, watching for the target
  kAlertNoticed = 4,    // engaged on the same step
  kAlertEngaged = 5,    // monster actions run only here
  kAlertOff = 6,
  kAlertChanting = 7,
  kAlertChantDone = 8,  // engaged again with no order
};

// What the locomotion animation and the movement follow.
enum LocomotionBits : uint32_t {
  kLocoRun = 0x1,   // else walk
  kLocoMove = 0x2,  // forward
  kLocoTurn = 0x4,  // in place
};

// How the facing follows while engaged: free, held, turned towards the
// target, turned towards the facing direction.
enum FacingMode : int32_t { kFacingFree = 0, kFacingHold = 1, kFacingTarget = 2, kFacingPoint = 3 };

// A facing or order timer at this value or above is not counted down.
constexpr uint32_t kHoldForever = 999999;

// The order an engaged character's think step carries out.
struct MovementOrder {
  int32_t code;         // 0 none: the default order applies
  int32_t defaultCode;  // the kind's default, sign-extended from its AI settings
  uint32_t timer;       // ticks, counted down once a whole tick by the update; 0 ends the order
  float p[4];           // P0..P3; P0 is the stop distance of orders 1, 4 and 7
  int32_t subState;     // order 10's step counter
  Vec4 destination;     // a point, or for orders 5 and 6 a direction
  float facingHeading;  // order 9's heading, radians
  float turnRate;       // orders 4 and 12
  int32_t auxCounter;   // orders 4 and 12
  int32_t walkFlag;     // 0 runs, else walks
};

constexpr int32_t kChaseWaypoints = 4;
// Where a chase goes: up to four waypoints where the sight line broke, and
// after the last the target's live position.
struct ChaseTrail {
  Vec4 points[kChaseWaypoints + 1];
  int32_t count;  // waypoints, 0..4
};

// The think step's state of a character: a monster's reset clears it all.
struct ThinkBlock {
  AlertState alertState;
  MovementOrder order;
  ChaseTrail trail;
  FacingMode facingMode;
  uint32_t facingTimer;    // ticks; the think step counts it down below kHoldForever
  uint32_t updateCounter;  // whole ticks, counted by the update
  int32_t loseCounter;     // engaged steps with the target out of range
  uint8_t hookSelector;    // the stance: custom behaviour hook 1..4, 0 none
  uint8_t onceFlag2;       // a rule condition's first-time flag beside the stance
};

// The object's own script routine once resolved.
struct ScriptHandle {
  void* func = nullptr;  // a private copy of the function record
  int32_t scriptId = -1;
  int32_t entryId = -1;  // the function's index in the file
  const uint8_t* body = nullptr;  // the next statement to run: the start when bound, null once ended
  StatementContext context = FreshStatementContext();  // the running statement's state across ticks
};

// Cleared with the transform work: look target, cached model nodes, the node
// matrices of the pose update and the head-look state.
struct TransformWork {
  Vec4 work;
  ModelNode* partnerNode;
  CCharMgr* lookTarget;
  ModelNode* emotionNode;  // "@Null_Emotion"
  ModelNode* headNode;     // "@Bone_head" or "@Null_head"
  ModelNode* piyoNode;     // "@Null_piyo"
  ModelNode* condNode;     // "@Null_condtion"
  ModelNode* upperBodyNode;  // "@Bone_upperbody" or "@Null_all"
  Mat44 nodeMatrix;
  Mat44 shadowScale;
  Mat44 upperBodyScale;
  Quat headRotation;
  Mat44 headMatrix;
  float headPitch;
  float headYaw;
  // The world point the head turns toward (for another character, its head
  // node's world translation); null: the head eases back to rest. `lookTarget`
  // is the character looked at.
  const Vec4* lookPoint;
  float gestureTime;     // ticks into the current nod or shake
  int32_t gestureCycle;  // ticks of one nod or shake; 0 none running
  int32_t gestureRepeats;     // nods or shakes still to do
  int32_t gestureKind;      // 0 nod (pitch), else shake (yaw)
};

// The motion block: what Reset clears and Init clears except the fields
// marked kept.
struct CharMotion {
  Vec4 worldRows[3];  // rotation and scale of the model-to-world transform
  Vec4 position;      // the world transform's translation row; w = 1
  Mat44 worldCopy;
  Vec4 previousPosition;
  Vec4 lastDisplacement;
  Vec4 controlVector;
  Vec4 moveVector;
  Vec4 lastMoveVector;
  Vec4 pushVector;
  Vec4 extraVelocity;
  Vec4 driveVector;
  Vec4 fieldPushVector;
  // Added into the next move once and cleared; others add to it under
  // `displacementLock`.
  Vec4 pendingDisplacement;
  uint32_t displacementLock;
  Vec4 lastGroundPoint;
  float cameraHeight;
  float cameraSpeed;
  Vec4 drawColour;
  Vec4 tintColor;
  Vec4 tintOffset;
  ColorFade colourPulse;
  ColorFade colourPulse2;
  ColorFade specularPulse;
  ColorFade tintPulse;
  ModelNode* model;  // kept
  ModelNode* layerNode[2];  // kept; layer 1 is active while its node is set
  ModelNode* boundsSource;  // kept
  ModelNode* deathEffectNode;
  int32_t objectSetIndex;  // kept; -1 none
  int32_t charSetIndex;    // kept; -1 none
  CCharMgr* parent;        // kept; the character a part belongs to
  ModelNode* parentNode;
  CCharMgr* target;
  // What the action button acts on: the object the prompt search found,
  // whose talk label talking runs and which "TBOX" and "DOOR" open.
  CCharMgr* linked;
  float verticalSpeed;
  float mapCollisionSize;
  float shadowSize;
  float weight;
  float yaw;
  float savedYaw;
  float drawYaw;
  float targetYaw;  // the heading the think step steers the movement to
  float turnSpeed;
  float baseTurnSpeed;  // what ending an order gives the turn speed back
  float speedFactor;
  float speedScale;
  float runThreshold;
  float runMul;
  float currentSpeed;
  float acceleration;
  float deceleration;
  float maxSpeed;
  float baseMaxSpeed;
  float levelCorrection;
  float deathTimer;
  float deathFade;
  int32_t reviveCounter;
  float corpseHold;
  float reactionDistance;
  float viewAngle;
  float loseSightDistance;
  float blindAngle;
  int32_t loseSightTime;
  float actionRange;
  uint32_t actFlagsAll;
  uint32_t actFlags2All;
  uint32_t stateBits;
  uint32_t locomotion;  // LocomotionBits the think step sets
  Vec4 lookAt;
  int32_t propWord3;
  float easedValue;
  float alphaTarget;
  float alphaStep;
  float propFloat[4];     // 29 to 32
  int32_t propWordB[4];   // 33 to 36
  float globalTimer;
  AilmentState ailments;
  CCharMgr** parts;  // kept; "salist"
  LightSetCalc* lights;
  int32_t lightCount;
  int32_t propWordA[4];  // 25 to 28
  float stunTimers[2];  // the first counts a stun down; drawing tints while it runs
  uint32_t partTimerParams[3];
  float modelScaleH;
  float modelScaleV;
  int32_t stunPoints;
  int32_t stunResistance;
  int32_t stunDecrease;
  int32_t stunDecreaseStunned;
  int32_t deathEffect;
  int32_t weakPointEffect;
  int32_t ridingIndex;  // -1 none, else the serial of the carrying effect
  int16_t partCount;    // kept
  uint16_t stunDefence;
  uint8_t grounded;
  uint8_t falling;
  uint8_t runFlag;
  uint8_t drawn;  // 1 posed this frame, 2 skipped; 0 after ClearFrameFlags
  uint8_t weaponDrawn;
  uint8_t propByte;
  int8_t pointLightSlot;  // -1 none
  // 0 to 10: rises while the character is near and active and runs down
  // while it is not. It is also the presence and the target size: at 0 the
  // character has vanished, is not drawn, hit or targeted.
  float activityLevel;
  uint8_t savedYawSet;
  uint8_t inactive;
  uint8_t outOfView;
  uint8_t partTimers[3];
  uint8_t noReaction;
  uint8_t deathJump;
  // Bits 0, 1, 2: information 53, 54 and 55 were read this tick and are
  // held in infoDistances; ClearFrameFlags clears them.
  uint8_t frameFlag2;
  float infoDistances[3];
  uint8_t downHitCount;
  // Movement's own (actor/char_move.cpp): the grounded flag of the previous
  // tick, the facing lock (while set the drawn yaw does not follow the
  // movement) and the count of ticks blocked by walls, 0 to 120.
  uint8_t prevGrounded;
  uint8_t facingLock;
  uint8_t wallCounter;
  // Where the shadow lies: x, y under the character and a smoothed height.
  Vec4 shadowPoint;
  // The horizontal velocity of the previous tick.
  Vec4 lastVelocity;
};

// What the gauges over the character show: the HP bar a hit brings up for
// a while, three status marks (shown while a byte is 1 or more; C is the
// timed gauge with its values in ticks) and a player's skill charge.
struct GaugeState {
  float hpBarTimer;
  int8_t statusA, statusB, statusC;
  int32_t timedCurrent, timedMax, timedLeft;
  float skillCharge;
};

// The rates a character carries after its status and bonus.
enum CharRate : int32_t {
  kRateAttack = 0,
  kRateDefence = 1,
  kRateEquipAttack = 4,
  kRateEquipDefence = 5,
};

constexpr int32_t kCachedAnimCount = 25;
// Entries of the cached animation indices that the actor core plays.
enum CachedAnim : int32_t {
  kAnimDead2 = 1,    // "ANI_DEAD2": the body lying still
  kAnimRotateR = 5,  // "ANI_ROTATE_R", "ANI_ROTATE_L": turning on the spot
  kAnimRotateL = 6,
  kAnimWait = 8,     // "ANI_WAIT"
  kAnimTameAtk1 = 10,  // "ANI_TAMEATK1": the charged attack
  kAnimSwoonS = 11,  // "ANI_SWOON_S", "ANI_SWOON", "ANI_SWOON_E"
  kAnimSwoon = 12,
  kAnimSwoonE = 13,
  // Reactions by the side a hit comes from: front, right, left, back.
  kAnimDamageF = 15,     // "ANI_DAMAGE_F" ... "ANI_DAMAGE_B", else "ANI_DAMAGE"
  kAnimKnockDownF = 19,  // "ANI_KNOCKDOWN_F" ... "ANI_KNOCKDOWN_B", else "ANI_KNOCKDOWN"
};
// One item a kind drops on its death: when rand() mod 100 is below the
// chance, minimum to maximum pieces of the object kind.
struct ItemDrop {
  int16_t kind;
  int16_t chance;  // per cent
  int16_t maximum;
  int16_t minimum;
};
constexpr int32_t kItemDrops = 5;
// The kind's downed-body values among its status work words: two enable
// values (both 0: the body cannot be hit once dead) and a word the return
// from death clears. The hits a downed body takes are its drop rolls.
constexpr int32_t kDownedEnableA = 0;
constexpr int32_t kDownedEnableB = 1;
constexpr int32_t kDownedStateWord = 2;

class CCharMgr : public CArrangeBase, public CCalc {
public:
  CCharMgr();
  ~CCharMgr() override;

  // ---- slots 1 to 11 ----
  int Init() override;
  int Reset() override;
  int UpdatePose(int32_t force) override;
  int Release() override;
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int Draw(void* renderContext, CTexMgr* texMgr, int32_t flags) override;
  void DrawShadow(const Mat44* a, const Mat44* b, const Mat44* c, float opacity) override;
  void ClearFrameFlags() override;
  Vec4* GetPos() override { return &motion.position; }
  void SetPos(float x, float y, float z) override;
  void SetPosV(const Vec4* v) override;

  // ---- slots 12 to 82 ----
  virtual int IsMonster() { return 0; }
  virtual int Hook13(int32_t) { return 0; }
  virtual int Control(int32_t) { return 1; }
  virtual int AIStep(int32_t think);
  virtual int MoveVertical();
  // Non-zero: the think step leaves the move vector during an action other
  // than an attack or locomotion.
  virtual int CanMoveInAction() { return 0; }
  virtual int Move(int32_t guest, int32_t lastTick);
  virtual int ProcessDeath(int32_t think);
  virtual void UpdateHeadLook();
  virtual void Hook21(int32_t) {}
  virtual void Hook22(int32_t) {}
  virtual CharStatus* GetStatus() { return &status; }
  virtual void SetParam(int32_t index, float f, int32_t i, int32_t isFloat);
  virtual void SetParamInt(int32_t index, int32_t value);
  virtual void SetParamFloat(int32_t index, float value);
  virtual int DrawExtra(void* renderContext, CTexMgr* texMgr, const Vec4* pixelVector, const uint32_t* vertexPair,
                        int32_t spare);
  virtual int RunActionScript(float rate, float rate2, int32_t layer);
  virtual int32_t ReadActionStatement(int32_t puncSet, AnimLayer* layer, const uint8_t** next, char* tokens,
                                      int32_t tokenSize);
  // The statement at the layer's position: its opcode (0 for a word that
  // is none, 0xFFF9 at the end, where next stays), its arguments evaluated
  // into args (16 records) and where it ends. Nothing past the script's
  // size is read.
  virtual int32_t EvalActionArgs(AnimLayer* layer, const uint8_t** next, ScriptArg* args);
  virtual uint16_t GetStatementCode(AnimLayer* layer);
  // Animation requests and changes. A request stores the animation on the
  // layer (-1 both) and changes to it unless the layer's change is blocked,
  // it is already the timed animation or, with force, the running priority
  // is higher than the entry's. A change (replace set: the animation also
  // becomes the current one) switches the layer's script and resets the
  // layer: 1 changed, 0 refused, -1 for a character that plays none.
  // Unknown animations, guarded ones while held and layers other than -1,
  // 0 and 1 give 0.
  virtual int RequestAnimation(int32_t index, int32_t layer, int32_t force);
  virtual int RequestAnimationByName(const char* name, int32_t layer, int32_t force);
  virtual int ChangeAnimation(int32_t index, int32_t layer, int32_t replace);
  virtual int ChangeAnimationByName(const char* name, int32_t layer, int32_t replace);
  virtual void SetMoveVector(float x, float y, float z);
  virtual void SetPushVector(float x, float y, float z);
  virtual void SetExtraVelocity(float x, float y, float z);
  virtual void ResetMoveState(int32_t flag);
  // The combined words of the two layers: the larger attack flag and turn
  // value, the ORs of the act words, the smaller speed multiplier and gain.
  virtual int32_t GetActValue();
  virtual int32_t GetLayerValueB();
  virtual uint32_t GetActFlags();
  virtual uint32_t GetActFlags2();
  virtual int IsBusy() { return (motion.stateBits & 0x801) != 0 ? 1 : 0; }
  virtual float GetSpeedScale();
  virtual float GetLayerSpeedRate();
  virtual float GetLayerSpeedCap();
  virtual void SetSpeedFactor(float factor);
  virtual int ContactStep(uint32_t entryMask, int32_t testOnly, const Vec4* offset, uint32_t classMask,
                          int32_t predict, CCharMgr** owners, int32_t capacity);
  virtual int TestContact(uint32_t entryMask, const Vec4* pos, const Vec4* targetPos, float* height);
  virtual int RayTestContact(const Vec4* start, const Vec4* segment, Vec4* hit, uint32_t entryMask);
  virtual int RollHitChance(CCharMgr* attacker, CCharMgr* defender);
  // The light reaction of a guarded or bounced hit: unless the character
  // is busy, unshakable (state bit 0x1) or resists knock-back (act flags
  // 24, 27), a lift by the launch kind and the push vector added to its
  // own, both by the knock power and the weight ratio; act flag 0x1 always.
  virtual void PushByHit(const HitParams* hit, int8_t ignored, Vec4* push, int32_t launchKind, CCharMgr* attacker);
  // The reaction to a hit: reaction bits 0x1 launch, 0x2 knock down, else a
  // stagger; the knock-back and flinch resistances (0 to 2) hold it back.
  // Starts the damage or knock-down animation, sets the vertical speed by
  // the launch kind and blends the push direction (scaled in place) into
  // the knock-back vector; a monster runs the new animation's script at
  // once.
  virtual void ReactToHit(const HitParams* hit, int32_t damageAnim, int32_t knockDownAnim, uint32_t reaction,
                          Vec4* push, int32_t launchKind, float knockBackResist, float flinchResist,
                          int32_t keepAnim, CCharMgr* attacker);
  virtual int Hook55(int32_t) { return 1; }
  virtual void UpdateLightPos();
  virtual int WantsSightNotice() { return 0; }
  virtual void OnSighted() {}
  // Before a hit resolves on the character: a secondary hit area takes its
  // parent's state.
  virtual void PrepareForHit() {}
  virtual int IsHarvestObject() { return 0; }
  virtual int IsSubPart() { return 0; }
  virtual int IsWarpPoint() { return 0; }
  virtual int IsTreasureBox() { return 0; }
  virtual int IsDoor() { return 0; }
  virtual int IsMemoryPoint() { return 0; }
  virtual int HasEventAttack() { return 0; }
  virtual int RuleCondition19() { return 0; }
  virtual int RuleCondition20() { return 0; }
  virtual int RuleCondition21() { return 0; }
  virtual int RuleCondition22() { return 0; }
  virtual int CustomBehaviour1() { return 0; }
  virtual int CustomBehaviour2() { return 0; }
  virtual int CustomBehaviour3() { return 0; }
  virtual int CustomBehaviour4() { return 0; }
  virtual void EventAttack() {}
  virtual void ForgetObject(CArrangeBase* object);
  virtual void AddHP(float delta, int32_t revive, CCharMgr* source);
  virtual Vec4* GetLookAtPoint();
  virtual float GetMoveSpeedFactor();
  // The larger invulnerable time of the two layers.
  virtual float GetMutekiTime();
  // Character information of the index into out; the result is 0 or 1 by
  // index, and an index outside 0..68 writes nothing and gives 0.
  virtual int GetInfo(ScriptValue* out, int32_t index);
  virtual int SetInfo(const ScriptValue* value, int32_t index);
  virtual int32_t GetAttackAttribute() { return 0; }
  // Whether a field object keeps animating while a message window or a
  // menu freezes the field.
  virtual int RunsWhileFrozen() { return 0; }

  // ---- not virtual ----
  // Combat numbers by index (CharParam): 0 the level (at most 99), 1 the
  // maximum HP (reading it lowers the HP to it), 2 the HP, 7 and 8 attack
  // and defence, 13 and 14 the equipment's attack and defence, 19 and 20
  // the totals, 25 the experience, 26 the money, 30 to 32 the base maximum
  // HP, attack and defence; the others up to 32 are reserved, and any index
  // above gives 0. Everything but 25 to 29 of a kind-1 character stops at
  // 9999. Readers keep it const: the HP clamp is its only side effect.
  float GetParam(int32_t index) const;
  // The floor point under the character, where its shadow lies; snap sets
  // it at once.
  void UpdateGroundPoint(int32_t snap);
  // One tick of the status timers: they count down by the own tick step on
  // whole-tick frames and act (effects, poison and flame damage, twitches,
  // healing, SP, hiding, stagger); a fallen character loses them all.
  void UpdateAilments();
  // A party character's slow HP regeneration while it stands idle out of
  // combat, its armour's regeneration and the idle clock (calmTime).
  void UpdateRegen();
  // Clears the ailment record, the stun points and timers; a swooning
  // character goes back to "ANI_WAIT".
  void ClearAilments();
  // Queues the object's death label as a script event unless it is empty
  // or "-".
  void QueueDeathLabel();
  // The controlled character's body volumes against the map's damage
  // models ("@DM_"): every touching pair deals its damage this tick, and the
  // last one sets the cooldown. Nothing while the cooldown runs.
  void CheckDamageModels();
  // Damage from outside hit resolution: the amount (difficulty-scaled for a
  // party character in mode 0, at least 1 for it) through AddHP with a
  // damage number, and sound 20 at the sound point; then the reaction of the
  // kind (0 stagger, 1 launch, 2 and 5 knock down, 3 a kind-2 launch, any
  // other none) from the side the source point lies on, for characters
  // lighter than 500 without state bit 0x1; the death start when the HP
  // fell below 1; and an orange flash. Nothing while an event, a map
  // transition, the map screen or the game over holds the game.
  void ApplyDamage(const Vec4& source, const Vec4& soundPoint, float amount, int32_t reaction, int32_t mode);
  // Runs at once the scripts of the layers whose animation just changed,
  // until no layer changes again; a layer that keeps coming back to the
  // animation it started from stops counting after its second return.
  void RunActionScriptNow();
  // Queries of the action-script conditions.
  int32_t IsKey(int32_t layer);
  int32_t IsMoving();
  int32_t IsWalking();
  // The names of action-script expressions (user: the character): an
  // animation of its kind, a motion, else its definition file's define
  // (the integer when whole). 0 for a character without a kind.
  static int32_t ResolveScriptName(const char* name, ScriptValue* out, void* character, uint32_t length);
  // The animation playing on the layer, the one switched to last, and the
  // current one's name ("" when none): -1 means the top active layer, 1
  // layer 1 while it is active, else layer 0; other layers read layer 0.
  // A character without a kind gives -1 (or "").
  int32_t GetAnimation(int32_t layer);
  int32_t GetLastAnimation(int32_t layer);
  // 1 when the character's kind has an animation of that name.
  int32_t HasAnimation(const char* name);
  // The layer's motion frame, or the blend's target frame while a blend
  // runs.
  float GetMotionFrame(int32_t layer);
  // Knocks back every character of the group (0 party and monsters, 1
  // party, 2 monsters; others none) strictly within the radius of the
  // centre, through its hit reaction with the push and reaction chosen by
  // the flags; the source, the dead, the hidden, secondary hit areas, those
  // above the size limit and (unless alsoAirborne) those in the air are
  // left alone.
  void BlastPush(const Vec4& centre, int32_t group, float radius, uint32_t flags, int32_t sizeLimit,
                 int32_t alsoAirborne);
  // The hit float power the layers give: the one that is not exactly 1.0,
  // else the larger.
  float GetHitFloatPow();
  // Act-flag operations on the layer (-1 both) with the combined word kept.
  // Setting skips a layer without its node and gives the old bits (ORed for
  // -1); resetting clears whether or not the node is set and gives the old
  // bits (0 for -1). Other layers give 0 and change nothing.
  uint32_t SetActFlag(int32_t layer, uint32_t bits);
  uint32_t SetActFlag2(int32_t layer, uint32_t bits);
  uint32_t ResetActFlag(int32_t layer, uint32_t bits);
  uint32_t ResetActFlag2(int32_t layer, uint32_t bits);
  // Once per displayed frame: the measured tick step accumulates, and each
  // time it reaches a whole tick the countdown timer words above 0 fall by
  // one (at most once a call).
  void StepTimers();
  // The name of the motion clip the model shows at the character's frame
  // (layer 0's, or the frame its parent node or timer node carries): 1 and
  // the name, else 0.
  int32_t GetModelClipName(ModelNode* model, const char** name);
  // Information 53 to 55 (which 0 to 2): the distance to the controlled
  // character, the target and the camera's aim, measured once a tick.
  float InfoDistance(int32_t which);
  // Shows the texture slot on the material of the named node. A face set
  // with force holds against later calls without force until a negative
  // slot unlocks it. 1 when the texture was set.
  // 1 when the party can pay the skill's SP: the leader from the gauge,
  // others from a full 10000; the member's cost cut lowers the need.
  // Contact list. Building replaces the character's pool entries with one
  // per contact volume of its model (children first) and lists them in pool
  // order; a full pool (256) leaves the rest out.
  void CreateAtariEntries(ModelNode* node, uint32_t flags);
  void BuildAtariList(uint32_t flags);
  void FreeAtariList();
  // Over the own list; each returns the list's count.
  int32_t ClearAtariFlags(uint32_t mask);
  int32_t SetAtariFlags(uint32_t mask);
  // Parameter p (0 to 7) of entry i, or of every entry for -1.
  void SetAtariParam(int32_t index, int32_t param, float value);
  // The tracked camera height (snap sets it to the feet at once); for the
  // controlled character also the camera framing of the current mode.
  void UpdateCameraFraming(int32_t snap);
  // The controlled character's framing in camera mode -1, 0, 1 or 2: the
  // distance factor, zoom and tilt that keep it and its lock-on target in
  // view; a target that even the widest framing cannot hold is let go.
  void FrameLeaderCamera(int32_t mode);
  // The camera's pitch offset eases with the zoom; its distance offset
  // decays while the change is still worth making.
  void EaseCameraTilt();
  // Gives the part its parent, status, HP (absolute or per mille of its
  // maximum), attribute pairs and contact flags; rebuild remakes its
  // contact list, else only the flags of its entries change.
  void AttachAddon(CCharMgr* part, const SASet* record, int32_t rebuild);
  // HP per mille of this character's maximum, volume attributes and a new
  // contact list for the part.
  void SetupPart(CCharMgr* part, const SASet* record);
  // Every part set up again from the kind's sub-hit record of its index.
  void SetupAllParts();
  // Part accessors: an index outside the parts, or a null part, gives the
  // stated fallback or does nothing; -1 means every part where allowed.
  CCharMgr* GetPart(int32_t i);
  int32_t GetPartHitCount(int32_t i);
  float GetPartTotalDamage(int32_t i);
  Vec4* GetPartPos(int32_t i);
  void ClearPartDamage(int32_t i);
  void SetPartMode(int32_t i, int32_t value);
  void EnablePartAtari(int32_t i, int32_t on);
  void SetPartAtariParam(int32_t i, int32_t p, float value);
  void SetPartNoReaction(int32_t i, uint8_t value);
  void StartPartTimer1(int32_t i);
  void StartPartTimer2(int32_t i, uint32_t a, uint32_t b, uint32_t c);
  void StartPartTimer3(int32_t i);
  // The animation indices the actor core plays, -1 when the kind has none
  // (all -1 without a set); turns fall back to "ANI_RUN", directed damage
  // and knock-downs to "ANI_DAMAGE" and "ANI_KNOCKDOWN"; a party character
  // also caches its own, slides falling back to "ANI_WAIT".
  void CacheAnimIndices(const ObjectSet* set);

  // Binding a definition. The name is "set:sub": the loaded character set
  // before the first ':' and the kind inside it after it, each cut at 15
  // characters. A null name or one beginning with '-' binds nothing (1);
  // a kind that is not loaded leaves every cached animation -1 (0). With
  // buildModel the character makes its own model from the kind's. Then the
  // layer and timer nodes, the lights and one part per sub-hit record.
  int BindModel(const char* name, int32_t buildModel);
  // After BindModel: the kind's status, then the animations, nodes and
  // lights again. 1.
  int ApplyKindData();
  // The character's own model from the definition model: a copy, or for a
  // party member its worn armour, weapon and accessories; then the contact
  // volumes, the model's preparation and the cached nodes. Null: no model.
  void SetupCharacterModel(ModelNode* source);
  // After a map change: the model made again with everything that points
  // into it. 1.
  int RebuildModelState();
  // The worn weapon's (accessory's) models under the nodes their
  // equipment records name; member is the party member index.
  void AttachWeaponModel(int32_t member);
  void AttachAccessoryModel(int32_t member, int32_t slot);
  // Frees the model and, for a party character, the snapshots that copy it.
  void ReleaseCharModel();
  // Lights and motion helpers that scripts and the AI call.
  // The first light with the id; null when there is none.
  LightSetCalc* FindLight(int32_t id);
  // The flicker of every light, once per pose update.
  void RunLightFlicker();
  // Starts a jump with the vertical speed; 0 when not on the ground.
  int Jump(float verticalSpeed);
  // Turns the facing towards (dx, dy) by the rate (1 all the way).
  void TurnToDir(float dx, float dy, float rate);
  // Keeps the move vector within one tick's turn of the facing.
  void TurnMoveVector();
  // Back to the idle motion; force also sheathes the weapon.
  void ResetMotion(int32_t force);
  // Refuses the guarded animations for 120 ticks.
  void HoldMoveAnims() { guardHold = 120.0f; }
  int CanPaySkill(const SkillRecord* skill);
  int SetFace(int32_t slot, const char* nodeName, const char* material, int32_t force);

  // ---- movement (actor/char_vertical.cpp, actor/move_sweep.cpp) ----
  // The floor under a move from `from` to `to` (both raised by the map
  // collision size in place; on a floor to.z becomes its height + 0.035):
  // 0 none, 1 a map floor, 3 another character, 4 the follower was warped
  // behind the leader; 5 more when the map test touched "@CD_".
  int32_t ProbeFloor(Vec4* from, Vec4* to, ModelNode** hitModel);
  // A probe's collision mask from its base: "@CT_" off for characters that
  // pass it, "@LA_" off for the small, "@CM_" only for monsters and field
  // objects (keepsMonsterWalls), "@CD_" on for a dashing party (dashWalls).
  uint32_t MoveCollisionMask(uint32_t base, bool keepsMonsterWalls, bool dashWalls);
  // Requests the "@CE_" model's step effect at the feet when the character
  // lives and the whole-tick rule allows.
  void RequestStepEffect(ModelNode* model, const Vec4& feet);
  // One displacement against the map and other characters (index 0 the push,
  // 1 the velocity); retries turn it around obstacles.
  void MoveSweep(const Vec4& displacement, int32_t index, int32_t guest, int32_t retries, SweepResults* results);
  // The leader's exit areas at the position: 0 free, 1 a monster stopped,
  // 4 a party character stopped.
  int32_t CheckEntryPointsLeader(const Vec4* position);

  TransformWork xform{};
  CharMotion motion{};
  int32_t cachedAnims[kCachedAnimCount]{};
  char statusName[64]{};  // the death-effect node's name
  uint32_t statusWork[10]{};
  ItemDrop drops[kItemDrops]{};
  // The count of items already dropped: the drop fields keep it in the
  // second entry's maximum, which a new monster clears.
  int16_t& DroppedItemCount() { return drops[1].maximum; }
  CharStatus status{};
  // Each scales its value by (1 + rate): see CharRate.
  float statusRates[6]{};
  ObjectFlagsBlock objFlags{};
  AiBlock ai{};
  ThinkBlock thinkState{};
  AnimLayer layers[2];
  ScriptHandle script;
  ObjectSetTable* objectSetTable = nullptr;
  ScriptBase* scriptContext = nullptr;
  char charIdText[32]{};
  char displayName[24]{};
  CharAtari** atariList = nullptr;  // "atalist": this character's contact entries
  int32_t atariCount = 0;
  // A party character's "ANI_BOM1" to "ANI_BOM3" (-1 none, and for every
  // other character): none of them starts while guardHold (ticks) is above
  // 0.
  int32_t guardedAnims[3] = {-1, -1, -1};
  float guardHold = 0.0f;
  // Set by every change; the executor of a tick-limited character reads and
  // clears it.
  uint8_t animChanged = 0;
  // The larger attack flag and turn value of the layers, kept by changes.
  uint8_t attackFlagAny = 0;
  uint8_t turnEnabledAny = 0;
  // Statements run at most once per whole tick of measured time.
  uint8_t tickLimited = 0;
  uint32_t statementFrameId = 0;
  double statementTicks = 0.0;
  // Set by hit resolution when a hit of this character lands; the executor
  // reads and clears it. The grounded byte as the last tick ended with it
  // (kept by the update), against which every run of this tick's scripts
  // tells whether the character left the ground.
  uint8_t hitLanded = 0;
  uint8_t groundedSeen = 1;
  // Even words count down once a whole tick (StepTimers), odd words are
  // plain values.
  int32_t timerWords[64]{};
  uint32_t timerFrameId = 0;
  double timerTicks = 0.0;
  // Nodes the scripts hid or showed, undone by the next change of layer 0:
  // a set restore word hides the node again, 0 shows it.
  struct NodeVisibility {
    ModelNode* node;
    int32_t restore;
  };
  NodeVisibility nodeVisibility[8]{};
  // -1 while no monster holds the character.
  int32_t captureWord = -1;
  int32_t typeCode = -1;        // the factory's ObjectTypeCode
  // A monster's: 1 while it is within its activity hours (the monster
  // update writes it); a monster without it is never active.
  uint8_t present = 1;
  int32_t typeWork[4]{};
  uint8_t faceLock = 0;  // non-zero while a forced face holds
  float savedDrawYaw = 0.0f;  // the facing a talk partner turns back to
  // The node of its own model whose world position the camera leans toward
  // when the character is the leader's lock-on partner; null: its position.
  ModelNode* aimNode = nullptr;
  // Nodes the scripts set playing another clip, with the clip each played
  // before; "ResetNodeAnime" gives it back.
  struct NodeAnimeEntry {
    ModelNode* node;
    char clip[32];
  };
  NodeAnimeEntry nodeAnimes[8]{};
  // A monster's shadow size while "ShadowPush" hides the shadow; 0 none.
  float savedShadowSize = 0.0f;
  // The attribute byte the arrangement gave the character at its creation.
  uint8_t createAttribute = 0;
  // The playable-character kind word of whoever struck the last hit.
  int32_t lastStrikerKind = 0;

  // Read by the action scripts and the combat code.
  int32_t condLayer = 0;     // the layer whose condition ran last
  int32_t elseChain = 0;
  CCharMgr* lastAttacker = nullptr;
  CCharMgr* aiTarget = nullptr;
  int32_t chantSkill = 0;  // the skill being chanted; 0 none
  uint8_t untargetable = 0;  // set: the player cannot select the character
  float chantProgress = 0.0f;  // ticks chanted so far
  int32_t chantTime = 0;       // ticks the chant lasts
  // One step of a chant: turns toward the lock-on target and uses the
  // skill once the chant time has passed (combat/skills.cpp).
  void UpdateChant();
  float combatRate = 1.0f;
  uint32_t memberWord = 0;  // the word a party member's block keeps with its stored status
  GaugeState gauge{};
  // When the minimap shows the character: pairs of game flags {a, b}, read
  // in order; a = 0 ends the list. Shown at the first pair whose flag a is
  // set (or a = -1) and flag b clear.
  int32_t appearFlags[8][2]{};
  // The object that made the last HP change (null when none did); a
  // monster's death reads it for the money bonus of the member who struck.
  CCharMgr* lastHpSource = nullptr;
  // What hit resolution keeps on the defender: the OR of the hit flags it
  // took, the ticks it stays engaged after a hit and the factor its damage
  // is taken at; on the attacker, the callback a landed hit calls.
  uint32_t receivedHitFlags = 0;
  float engagementTimer = 0.0f;
  float damageTakenFactor = 1.0f;
  void (*onHitHook)(CCharMgr* attacker, CCharMgr* defender) = nullptr;
  // One bit per ailment slot: a hit's ailment of a set bit is resisted.
  uint16_t ailmentImmuneMask = 0;
  // Hits a dead monster's body still takes, each a drop roll: drawn at its
  // death from its common drop's count range; hit resolution (and item
  // steals) count them down.
  int8_t downedHits = 0;
  // Seconds a monster has been led home (1 to 120), 0 while it is not.
  uint8_t returnHomeCounter = 0;
  // Ticks until the next damage-model, damage-area or group-object contact
  // hit may land.
  float damageCooldown = 0.0f;
  // The character's hit-stop time in ticks; a paralysis twitch waits for it
  // to run out.
  float hitStopTime = 0.0f;
  // The game-speed step's work (game/timers/game_speed.cpp); AddStun changes the
  // stun the combat code holds on the character.
  SpeedWork speed{};
  // Adds stun points to a monster (a sub-hit area's positive amounts go to
  // the monster it belongs to; other characters take none): amounts of 0 or
  // less as given; a direct amount as given, ending a swoon it fills; any
  // other only outside a swoon, scaled by the difficulty and at least 1.
  // The points stay within 0 and the stun maximum; reaching it with HP left
  // (or state bit 0x200) starts a swoon. 1 when a swoon starts.
  int AddStun(int32_t amount, int32_t direct = 0);
  // A living party character's HP back to its base maximum; the fallen and
  // other characters are left as they are.
  void RestoreFullHP();

  // What the hit dispatch reads and keeps: which effect groups hit the
  // character lately (frames 0: a free entry; the character's update counts
  // them down), and the guard word (0x400 turns hits away).
  struct HitInterval {
    uint32_t group;
    int32_t frames;
  };
  static constexpr int32_t kHitIntervals = 32;
  HitInterval hitIntervals[kHitIntervals]{};
  uint32_t guardWord = 0;
  // Taken from a hitting effect while the effect's time window is open.
  int32_t handOverWord = 0;

  // What the game scene's play services read.
  uint8_t aiMode = 0;     // an AI party member fights its target in mode 2
  uint8_t showSight = 0;  // set: the target gets a lock-on sight
  float actionTimer = 0.0f;  // 7 while the character's action sets the party-action mode
  // The character's lights (motion.lights) shine at this factor, at this
  // height above their nodes.
  float lightFactor = 0.0f;
  float lightHeight = 0.0f;

  // Ticks control input stays blocked (999999 holds it); a boss that holds
  // the character in its grip sets it.
  float controlLockTime = 0.0f;

  // ---- the party AI's (combat/player_ai.cpp) ----
  // The skill the AI is about to use, the ticks waited for it, the most it
  // waits and the squared range it is used at.
  int32_t pendingAISkill = 0;
  float aiSkillWait = 0.0f;
  int32_t aiSkillWaitLimit = 100;
  float aiSkillRangeSq = 0.0f;
  // Each AI tick: the followed character's position less the own, its
  // squared distance, squared horizontal distance and bearing relative to
  // the facing.
  Vec4 leaderVector{};
  float leaderDistSq = 0.0f;
  float leaderDistSqXY = 0.0f;
  float leaderBearing = 0.0f;
  // A point-move request: the point, set while the request stands, and the
  // area the leader must stay in for it.
  Vec4 pointMoveTarget{};
  int32_t pointMoveOn = 0;
  Vec4 pointMoveCentre{};
  float pointMoveRadiusSq = 0.0f;

  // ---- what the action markers and the target focus read ----
  float actionWait = 0.0f;   // while positive the character is offered no prompt
  int32_t actionStep = 0;    // 100 walk up to the target, 50 cast at it; the next step follows
  int32_t dropEffect = 0;    // made where a defeated gimmick falls; 0 none
  int32_t displayId = 0;     // names the character's sights
  // 1 when a live placed object of exactly the kind bits stands within the
  // box of half size h round the character; with the line test it must
  // also be within 6 units of height with no wall between.
  int FindObjectInBox(float h, uint32_t kind, int32_t lineTest);
  const char* GetAnimationName(int32_t layer);

  // ---- exit areas, the action prompt and pick-up (actor/entry_points.cpp) ----
  // Trigger volumes, exit areas and camera boxes at the character's
  // position. Peeking lists the ids of the volumes (object index) and exit
  // areas (index + 1000) touched into the list, at most capacity of them,
  // and returns their count (1 for any when no list is given); otherwise 1
  // while the character stands in a trigger volume, else 0, having started
  // the map change of an exit or the camera of a camera box it entered.
  int32_t CheckEntryPoints(int32_t peek, int32_t camerasOnly, int32_t* list, int32_t capacity);
  // The exit areas this character stood in at its last check (-1 while
  // the check is suspended by events and map changes) and where it last
  // stood clear of a new one.
  int8_t areaCount = 0;
  int16_t areaIds[4]{};
  Vec4 lastFreePos{};
  int32_t promptCooldown = 0;  // ticks before the next prompt search
  uint8_t monsterFar = 0;      // set: no monster near enough to hold prompts back, so talking is allowed
  float pickupRange = 0.0f;    // a party character's: how far it draws pieces in

  // ---- what event scripts keep on a character ----
  // Balloon cues ("SetEventNPC"): while the condition flag is -1 or set and
  // the block flag clear, the entry's balloon (0 to 3) shows over the
  // character. A condition flag of 0 ends the list.
  struct BalloonCue {
    int32_t conditionFlag;
    int32_t blockFlag;
    int32_t balloon;
  };
  static constexpr int32_t kBalloonCues = 8;
  BalloonCue BalloonCues[kBalloonCues]{};
  Vec4 placedPosition{};  // the arrangement start position
  // A defeated monster's harvest: harvests left (needs above 0), the timer
  // (0 while it can be harvested, 9999 after) and the item ids with their
  // chances in thousandths.
  int8_t harvestCount = 0;
  float harvestTimer = 0.0f;
  int32_t harvestItem = -1;
  int32_t harvestChance = 0;
  int32_t rareHarvestItem = -1;
  int32_t rareHarvestChance = 0;

private:
  template <class Fn>
  void ForEachPart(int32_t i, Fn&& fn);
  // The kind's record, or null while the character has none.
  ObjectSet* BoundObjectSet();
  // The head, stun, ailment, balloon, upper-body and death-effect nodes,
  // and a party character's weapon nodes.
  void CacheModelNodes();
  // Layer nodes linked to their layers' times and timer nodes to the
  // character's own timer.
  void BindLayerNodes(const ObjectSet* set);
  // Undoes that before the model changes or goes: no layer node kept, no
  // node of the model following a time of this character.
  void UnbindLayerNodes();
  // The light array made again from the kind's lights.
  void BuildLights(const ObjectSet* set);
  // One part per sub-hit record of the kind.
  void CreateParts(int32_t kind);
  // Loads the model of the equipment records of the kind and owner with the
  // item id (then the owner's default records) under their nodes.
  void AttachEquipModels(uint8_t recordKind, int32_t itemId, const char* childName);
  // Frees the parts and light arrays, the contact entries, the character
  // set and the own script: what Release and the destructor share.
  void FreeCharacterResources();
  // Frees the own script's function and releases the script.
  void ReleaseOwnScript();
  // The defaults that Init and Reset both give.
  void SetMotionDefaults();
  void ResetLayers();
  // The layer that a getter reads (see GetAnimation).
  const AnimLayer& ReadLayer(int32_t layer) const;
  // The combined words again after a layer changed.
  void StoreCombinedWords();
  uint32_t ChangeActWord(int32_t layer, uint32_t bits, bool set, bool second);
  // The kind's animation entry, or null.
  AnimeSet* AnimEntry(int32_t index);
  bool IsGuarded(int32_t index) const;
  void ResetColourPulses();
};

// Keeps the object's touch region (id arrangement id + 2000) over its
// bounding box on screen, at least 40 units a side; a box with fewer than
// two corners in view moves it nowhere. Nothing while events, menus or
// message windows hold the field.
void UpdateTouchRegion(CArrangeBase* object);

// The scale party characters are drawn at: the scene's party scale while
// an active party slot holds a character, else 1.0.
float PartyDrawScale();

// The object as a character, or null for a placed object that is none.
CCharMgr* AsCharMgr(CArrangeBase* object);

// A monster of the large size classes: it never counts as out of view and
// its models are never culled against the view.
bool NeverLeavesView(const CCharMgr& character);

// Each tick on the controlled character: links the nearest thing it can
// talk to, open or examine and shows the prompt balloon and text; a monster
// close by marks the prompt as alert. Always 0.
int32_t UpdateActionPrompt(CCharMgr* leader);
// Each tick on every dropped piece before its own update: ends it when
// expired; draws a collectable piece older than 10 ticks towards the
// nearest party member in range and collects it on touch (coins become
// experience for a member whose equipment turns them so).
void UpdateItemDrops(CArrangeBase* piece);

// The name of the last clip queued on the model's first motion controller
// whose queue is not empty: 1 and the name, else 0.
int32_t GetPlayingClipName(ModelNode* model, const char** name);

// Makes every active object forget the object (the object included).
void ForgetObjectEverywhere(CArrangeBase* object);
// Detaches a character that is about to go or to be rebuilt from every
// system that may still point at it.
void DetachObjectEverywhere(CCharMgr* object);
// The symbol callback of monster action expressions: the symbol (length
// characters of text) evaluated in the character's AI script, stored as a
// float when its float reading is not whole. 1.
int EvalCharSymbol(const char* text, int32_t length, ScriptValue* out, CCharMgr* character);
// The state bits an arrangement's letters give ("F" 0x1, "H" 0x2 ... "D"
// 0x40000000); letters of no bit are passed over.
uint32_t SetStateLetters(const char* letters);
// The name of the definition file the character was made from, or null.
const char* DefinitionName(const CCharMgr& character);
// Sets the character's status up for its level.
void InitCharStatus(CCharMgr* character, int32_t level);
