// The game scene object: made by the title scene when play starts and freed
// when play returns to the title; it holds what lives only while a game is
// in play. Its work area (the party's member blocks with their skill slots,
// the member states and the active party, the stored status, the owned item
// counts with their obtained marks, and the play time), with the queries
// that menus, shops, scripts, combat and the HUD make on them and on the
// game object's tables; the camera, the current map, message windows,
// minimap buffers, effect managers and post-filter parameters, with the
// scene's start and its small services; and the fields the frame step reads.
// Every query takes plain ids and is total: an id outside its table reads as
// empty and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "actor/map_markers.h"
#include "actor/member_level.h"
#include "actor/field_touch.h"
#include "actor/game_state.h"
#include "actor/object_factory.h"
#include "actor/prompts.h"
#include "actor/screen_effects.h"
#include "actor/voices.h"
#include "core/math/point_light.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/sys/sema.h"
#include "core/table/char_table.h"
#include "core/table/item_table.h"
#include "effect/emotion_balloon.h"
#include "field/camera_system.h"
#include "field/arrangement.h"
#include "field/ent_base.h"
#include "field/event_box.h"
#include "field/map_explore.h"
#include "field/map_record.h"
#include "render/hud_quads.h"
#include "render/post_filter.h"
#include "render/screen_fade_layer.h"
#include "game/timers/day_phase.h"
#include "game/timers/field_overlay.h"
#include "game/items/message_log.h"
#include "game/scene/play_services.h"
#include "game/maps/random_pops.h"
#include "game/timers/screen_shake.h"
#include "game/events/script_requests.h"
#include "game/effects/timed_markers.h"
#include "ui/enemy_gauge.h"
#include "ui/menu_window.h"
#include "ui/msg_window.h"

class CArrangeBase;
class CCharMgr;
class CGame;
class CPlayer;
struct CharEffectRequest;
struct CharStatus;
struct EfxSlot;
struct ModelNode;
struct WarpInfo;
struct SystemDialogState;

constexpr int32_t kPartyMemberCount = 10;  // member indices 0 to 9
constexpr int32_t kActivePartySlots = 4;   // three members, then the guest
constexpr int32_t kGuestSlot = 3;
constexpr int32_t kSkillSlotCount = 13;
constexpr int32_t kSkillShortcutCount = 7;
constexpr int32_t kAilmentBytes = 60;

// Flag 413 + m is non-zero while member m belongs to the party.
constexpr uint32_t kPartyFlagBase = 413;

// Member states.
constexpr int32_t kMemberInParty = 1;
constexpr int32_t kMemberLeader = 2;
constexpr int32_t kMemberGuest = 3;
// Off the field, the character parked; the map loader turns 4 into 5.
constexpr int32_t kMemberOffField = 4;
constexpr int32_t kMemberParked = 5;

// Member blocks and skill slots go to save images byte for byte, so their
// layouts are fixed and hold no pointers.
struct SkillSlot {
  int16_t id;  // -1 none
  int16_t reserved;
  int32_t level;     // 0 when first learned; 3 is the last promotion
  int32_t gathered;  // uses counted towards the next level; -1: not learned
};
static_assert(sizeof(SkillSlot) == 12);
static_assert(offsetof(SkillSlot, level) == 4 && offsetof(SkillSlot, gathered) == 8);

// Equipment effects are signed percentages by attribute kind; these three
// kinds are read here and by the hit code.
constexpr int32_t kEffectHitChance = 42;  // x 10 per mille of the hit-chance roll
constexpr int32_t kEffectHitBonus = 46;
constexpr int32_t kEffectSpCostCut = 47;  // SP cost reduction in percent, used when above 0
constexpr int32_t kEffectMaxHpSteps = 27;  // each step adds 10 to the maximum HP
constexpr int32_t kEffectMoneyBonus = 33;  // per cent more money from the monsters the member fells
constexpr int32_t kEffectKillBonus = 49;   // positive: the totals grow with the kills
constexpr int32_t kEffectWalkBonus = 50;   // positive: the totals grow with the distance walked

struct MemberBlock {
  SkillSlot skills[kSkillSlotCount];
  // Entries 0 to 3: the skill slot on "SkillTrgRight", "SkillTrgDown",
  // "SkillTrgLeft" and "SkillTrgUp"; 4 to 6: skill ids (4 is the extra
  // skill). -1 none.
  int16_t shortcuts[kSkillShortcutCount];
  uint8_t reserved170[2];
  uint32_t MemberLevelWord;  // the level, less one
  int32_t attackType;  // 24, 25 or 26 for members 0 to 5 in a new game
  int8_t equipEffects[68];
  int16_t equipIds[4];  // weapon, armour, accessory 1 and 2; -1 none
  uint8_t ailments[kAilmentBytes];  // the character's ailment record, kept while it is away
  uint32_t storedWord;    // a word of the character kept as it is
  uint16_t storedValue;   // a float of the character kept as a whole number
  uint8_t reserved322[2];
  int32_t hidden;
};
static_assert(sizeof(MemberBlock) == 328);
static_assert(offsetof(MemberBlock, shortcuts) == 156 && offsetof(MemberBlock, MemberLevelWord) == 172);
static_assert(offsetof(MemberBlock, attackType) == 176);
static_assert(offsetof(MemberBlock, equipEffects) + kEffectHitChance == 222);
static_assert(offsetof(MemberBlock, equipEffects) + kEffectHitBonus == 226);
static_assert(offsetof(MemberBlock, equipEffects) + kEffectSpCostCut == 227);
static_assert(offsetof(MemberBlock, equipIds) == 248 && offsetof(MemberBlock, ailments) == 256);
static_assert(offsetof(MemberBlock, storedWord) == 316 && offsetof(MemberBlock, storedValue) == 320);
static_assert(offsetof(MemberBlock, hidden) == 324);

// Kept with the save image: two bits per item id 0 to 1003, of which only
// the first is used, set the first time the item is gained.
struct ItemObtainedBits {
  static constexpr int32_t kBytes = 251;
  uint8_t bytes[kBytes];

  // Ids outside 0 to 1003 are never marked.
  void Set(int32_t id);
  bool IsSet(int32_t id) const;
};

// An entry of the attack list: a learned skill and what it costs.
struct AttackListEntry {
  uint16_t skill;
  uint16_t spCost;
};

// Monsters are type codes kMonsterCodeBase plus their number 0 to 191.
constexpr int32_t kMonsterKinds = 192;

// An event's request to run a script after a number of kills of one monster
// made with one weapon; an empty name or a weapon of 0 or less arms nothing.
// Saved with the work area as these 76 bytes.
constexpr uint32_t kKillTriggerNameBytes = 64;
struct KillTrigger {
  int32_t weapon;     // item id
  int32_t monster;    // type code
  int32_t remaining;  // kills still to make
  char event[kKillTriggerNameBytes];  // "file:function", NUL-terminated
};
static_assert(sizeof(KillTrigger) == 76);

// Kinds of the scene's current window.
constexpr int32_t kWindowKindMapScreen = 1;
constexpr int32_t kWindowKindMenu = 2;
constexpr int32_t kWindowKindPuzzle = 3;

constexpr int32_t kMessageWindows = 3;
constexpr int32_t kScreenPoints = 64;
constexpr uint32_t kItemCueBytes = 4700;
constexpr uint32_t kMarkerTableBytes = 1000;
// The version word every save image of the work area begins with.
constexpr uint32_t kWorkAreaVersion = 0x900;

// Field items that change the map's rules while they are in effect.
constexpr int16_t kFieldItemAltFootsteps = 735;
constexpr int16_t kFieldItemShrink = 736;  // the party shrinks; "@LA_" is off
constexpr int16_t kFieldItemUnderWater = 738;
constexpr int16_t kFieldItemDash = 740;

// The monster kinds whose effect sets the current map has loaded.
constexpr int32_t kMonsterEffectSets = 64;
constexpr int32_t kEffectSetNameBytes = 16;

// An integer 1 to 18 naming the kind of ground a character walks on, which
// picks its footstep sound and effect; 0 none.
using GroundMaterial = int32_t;

// Equipment: the four slots of a member block, the mask bits of CanEquip
// and the slot kinds of PreviewEquipItem, and the effect table's size.
enum EquipSlot : int32_t { kEquipSlotWeapon, kEquipSlotArmour, kEquipSlotAccessory1, kEquipSlotAccessory2 };
constexpr uint32_t kEquipWeapon = 1;
constexpr uint32_t kEquipArmour = 2;
constexpr uint32_t kEquipAccessory = 4;
constexpr uint32_t kEquipSpecial = 8;  // kinds from 87 on answer 2
constexpr int32_t kEquipEffectKinds = 68;
constexpr int32_t kGatherGroups = 100;
constexpr int32_t kGatherMapsKept = 3;
constexpr int32_t kPartyListEntries = 6;

// The first slot of a member that holds a skill, and the skill's record.
struct SkillSlotMatch {
  int32_t slot;  // -1 none
  const SkillRecord* skill;  // null when there is no such skill
};

// Playable character kinds 1 to 6 are members 0 to 5, kinds 7 and 8 members 7
// and 8; anything else -1.
int32_t GetPartyMemberIndex(uint32_t kind);
// By the unsigned key: 1, 0 or -1.
int CompareSkillKeys(const SkillRecord& a, const SkillRecord& b);

// The cumulative experience at which the level is reached, for the curve
// between the two bounds; 0 below level 1.
int32_t CalcLevelCurve(int32_t level, float minimum, float maximum);
// A battle or record time of 30 frames a second as "m:ss:hh" (minutes to 999,
// hundredths of a second), "--:--:--" for a negative count and "999:59:99"
// from 1799999 frames on. Wide pads the minutes to three places (and the
// dashes by two blanks); slash puts a "/" first. Cut to fit the output.
void FormatBattleTime(char* out, size_t outSize, int32_t frames, int wide, int slash);
// What an equipment material passes on: the three strongest levels at half
// strength (the third largest and everything above it, 0 the floor), every
// other one -1.
void ApplyMaterialTransfer(int8_t levels[kItemLevelCount]);

// Each member's stored status in two halves: the level record and the
// bonus words beside it.
struct MemberStatusRecords {
  LevelRecord levelRecords[kPartyMemberCount]{};
  uint32_t statusBonus[kPartyMemberCount][10] = {};
};

class GameMain {
public:
  // ---- start and services ----
  // Fills the zero-filled object for play: links, locks, camera, windows,
  // minimap buffers, the work area, item lists, effects and the scene light;
  // then, unless the game object asks for a saved game, the new game for the
  // difficulty choice (0 to 3) with its start script ("test:test" with the
  // test flag).
  void InitGameMain(CGame* owner, int32_t testFlag, int32_t difficulty);

  // The camera matrix, the view and the third block that model drawing
  // receives: the alternate view's while its flag is set, else the game
  // camera's.
  Mat44* GetCurCamera();
  Mat44* GetCurCameraView();
  Mat44* GetCurCameraAux();
  // The view-projection of the camera drawing uses (the third block).
  Mat44* GetCurCameraViewProj() { return GetCurCameraAux(); }
  // The character the player controls, the party leader; null none.
  CCharMgr* GetLeaderChar() const;
  // The kind of ground under the character: 0 not grounded, 8 in water, 14
  // wading, else the class of the first "@FA_" face under it, else the
  // map's default.
  GroundMaterial GetGroundKind(CCharMgr* character) const;
  const Map3DConRecord* FindMap3DCon(int32_t id) const;
  // The map's name; null for an id without a record.
  const char* GetMapName(int32_t id) const;
  // The map-name table's second text of the first record of the id; null
  // when none.
  const char* FindMapNameText(int32_t id) const;
  // The texts of the diary and story tables; "" for an id without a record.
  const char* FindDiaryText(int32_t id) const;
  const char* FindStoryText(int32_t id) const;
  // Whether the sustained screen distortion is on, 0 or 1.
  int32_t IsZapActive() const;
  // The screen distortion's two effects: A (strength, duration in ticks, -1
  // without end) with offset x 0 and a random offset y; B the same with
  // both offsets random and texture 3 (-1 none) grown over the screen.
  void StartZapA(float strength, int32_t duration);
  void StartZapB(float strength, int32_t duration, int32_t texture3);
  // Each tick: the effects' counters and offsets, and the sustained zap
  // (the zapping record) restarting both while its level is above 0.
  void UpdateZapEffect();
  // The screen filter layer's operations (render/screen_fade_layer.h).
  void SetScreenFade(uint32_t kind, float level, int32_t frames) { screenFade.SetScreenFade(kind, level, frames); }
  void SetScreenFadePrio(uint32_t kind, float level, int32_t frames, int32_t priority) {
    screenFade.SetScreenFadePrio(kind, level, frames, priority);
  }
  void UpdateScreenFade() { screenFade.UpdateScreenFade(); }
  bool IsScreenFadeActive() const { return screenFade.IsScreenFadeActive(); }
  void ClearScreenFade() { screenFade.ClearScreenFade(); }
  void ScreenBlur() { screenFade.ScreenBlur(); }
  // Closes the current window by its kind.
  void CloseMenuWindow();
  // Applies the shadow option to the map's models, the characters' models,
  // the group objects and the live effects again.
  void RefreshShadowFlags();
  // Builds the autosave's snapshot into the 819,200-byte buffer.
  void MakeAutoSaveTemp(uint8_t* image);
  // The per-character counter of character kind 1 to 6, or with 0 the
  // general one, once a frame.
  void CountCharacterTime(int32_t kind);
  // Sets a member's status block to the level with the stats of its status
  // record, HP full and the experience at least the level's; the stored
  // block follows. 0 when the level is unchanged or the member negative.
  int32_t SetMemberLevel(LevelRecord* status, int32_t member, int32_t level);
  // Creates or rebuilds the member's character (-1 the whole party). 1.
  int32_t LoadPartyCharacter(int32_t member, int32_t mode);
  // ---- party membership and placement (actor/party_membership.cpp,
  // actor/party_placement.cpp, field/party_char.cpp) ----
  // Joins the member to the trio (or the guest slot when the trio is
  // full), creating its character; a member at level 0 comes in at level 1
  // with full HP. 1, or 0 when no slot is free.
  int32_t JoinPartyMember(int32_t member, int32_t makeLeader);
  // Makes the member the guest with full HP; the previous guest is
  // separated. 0 when it is the guest already or has no character (the
  // slot and states then as they were).
  int32_t JoinGuestMember(int32_t member);
  // Takes the member out of its slot and parks its character; a leader
  // hands over first. 1, or 0 for a negative id, a member in no slot or a
  // leader nobody can replace.
  int32_t SeparatePartyMember(int32_t member);
  // Replaces the trio; members kept in it keep their places. full rebuilds
  // every character and lines the party up behind the leader.
  void SetActiveTrio(const int32_t trio[3], int32_t full);
  // Until nothing moves, an empty trio slot takes the next slot's member.
  void CompactActiveSlots();
  // Unloads the per-member effect sets whose member has no character or is
  // off the field.
  void PurgeCharEffectSets();
  // The same for the sets whose member has no character any more only.
  void PurgeOrphanEffectSets();
  // Puts the character at the nearest free spot of target + offset x s, s
  // halving from 1.5, on the ground, facing as the leader; out receives it.
  void PlacePartyMember(int32_t standUp, CCharMgr* character, int32_t unused, int32_t slot, const Vec4* target,
                        const Vec4* offset, Vec4* out);
  // The active party behind the leader; with skipBusy busy members stay.
  void ResetPartyPositions(int32_t skipBusy);
  // Resets the objects whose kind bits the low byte selects by the option
  // bits above it (home 0x100, refill 0x200, wait 0x400, park 0x800, park the
  // fallen 0x1000). 1.
  int32_t ResetCharPosition(uint32_t mask);

  // The guest's joining: the map record's name and the guest's position
  // there; saved with the game.
  char guestMapName[kMapNameBytes] = {};
  Vec4 guestPos{};
  // The members whose own effect sets ("efx_" + the definition's first
  // four letters) are loaded.
  struct PartyEffectSets {
    int32_t members[kPartyMemberCount];
    int8_t count;
    char names[kPartyMemberCount][kEffectSetNameBytes];
  };
  PartyEffectSets partyEffectSets{};

  // ---- day phases, random pops and visual names (game/timers/day_phase.cpp,
  // game/maps/random_pops.cpp) ----
  // Blends the map's light and fog between the hour's phases, updates the
  // map models with the game camera and fades the phase nodes.
  void UpdateDayPhaseLight();
  float phaseWeights[kDayPhases] = {};
  FogOverride fogOverride{};
  PopManager pops{};
  // The running arrangement id of the map's objects: each pop monster takes
  // the next.
  int32_t spawnCounter = 0;

  // The modal message box with up to two choices (null labels: system texts
  // 40 and 41): 1 when the first was taken, else 0; abandoned when the
  // program quits under it (field/system_dialog.cpp).
  int32_t ShowSystemDialog(const char* message, const char* first, const char* second, int32_t abandoned,
                           int32_t unused, int32_t dim, int32_t mode, int32_t hold, int32_t fade,
                           int32_t confirmSound, int32_t cancelSound, int32_t tall);
  const char* lastDialogMessage = nullptr;  // the message of the last dialog shown
  // The dialog's record while one is up: touches go to it.
  SystemDialogState* systemDialog = nullptr;
  // The shop the shop menus show: the first record of the game's shop table
  // with the id, else the table's first; null with an empty table.
  void SelectShop(int32_t shopId);
  const ShopRecord* currentShop = nullptr;

  // A level-scaled status of the kind into the block: the block's level (0:
  // the table's) raised by a fifth at night, pulled toward the trio's
  // average level by the correction, stats from the curves and the kind's
  // factors; the block keeps the half-pulled level. A kind or reference
  // kind (1) without a record leaves the block as it is.
  void CalcLevelStatus(LevelRecord* status, uint32_t kind, float correction, float strength, int32_t night);

  // ---- map collision queries and effect requests (actor/map_queries.cpp,
  // actor/effect_requests.cpp) ----

  // The segment from start to start + move against the collision groups of
  // the mask: 0x80 "@CD_" (3), 0x01 "@CA_", "@MNA_", "@MSA_" (1), 0x400
  // "@LA_" (1, off under the shrinking item), 0x02 "@CT_" (1), 0x08 "@CM_"
  // (1), 0x10 "@CE_" (2, by each model's condition), 0x800 "@CC_" (1), in
  // that order. Without a hit point the first hit answers; with one the
  // nearest hit's point and normal are written and the answer is the result
  // of the last group in which anything was hit. 0 (nothing written) when
  // nothing is hit. A "@CE_" hit writes its model to hitModel when given.
  int32_t TestMapCollision(const Vec4* start, const Vec4* move, Vec4* hitPoint, Vec4* normal, uint32_t mask,
                           ModelNode** hitModel);
  // The camera's lines: A to B against "@CH_", origin to origin + offset
  // against "@CHS_". 1 at the first hit (its node to node when given); 0
  // without one or while the game's camera collision is off.
  int32_t TestCameraHit(const Vec4* a, const Vec4* b, ModelNode** node);
  int32_t TestCameraHitOffset(const Vec4* offset, const Vec4* origin, ModelNode** node);
  // The height of the first "@WL_" face in model order below (x, y) from
  // 30000 down to -300000; -100000.0 with none.
  float GetGroundHeight(const Vec4* point);
  // Mode 0 plays the character's next footstep sound for the ground it
  // walks on; any other mode starts the ground's step effect.
  void PlayFootstep(CCharMgr* character, int32_t mode);
  // Starts the effect with a world matrix built from the rotation angles
  // (radians; a magnitude of 0.0001 or less does not count), the scale and
  // the position; its time runs by the scale owner's time scale, else by
  // timeScale (else the scene's). The effect's slot, or -1.
  int32_t RequestEffect(int32_t id, const Vec4* position, const Vec4* angles, const Vec4* scale,
                        const Mat44* attachA, void* source, const Mat44* attachB, void* extra,
                        CArrangeBase* scaleOwner, float* timeScale, void* owner);
  // After a map's objects exist: the effect set of every monster kind on
  // the map that has none loaded, up to 64 kinds.
  void LoadMapEffectSets();
  // The resources of the effect definitions just loaded, read from the
  // effect folders ("efx/tex", "efx/obj") and kept at level 1.
  void LoadEffectSetResources();

  // ---- target search (actor/target_search.cpp) ----
  // Each walks the placed objects (start, start + step, ... below the
  // count; step at least 1) or the enemy gauge rows and returns a placed
  // object or null; none keeps state. Ranges are boxes: each axis strictly
  // within. Candidates must be alive, not parked, active, of defence below
  // 9999 and have only targetable contact entries.
  // The best target in front of the searcher: its squared distance (height
  // weighed by 0.25) times a penalty growing outside the cosHigh cone, 201
  // at cosLow and beyond.
  CArrangeBase* FindFacingTarget(CCharMgr* searcher, float range, float cosHigh, float cosLow, uint32_t kindMask,
                                 int32_t start, int32_t step);
  // The same scoring from any point and yaw.
  CArrangeBase* FindTargetInAngles(const Vec4* position, float yaw, float range, float cosHigh, float cosLow,
                                   uint32_t kindMask, int32_t start, int32_t step);
  // The nearest of the kinds; with include also breakable field objects
  // with a count left and fallen monsters that will come back.
  CArrangeBase* FindNearChar(CCharMgr* searcher, float range, uint32_t kindMask, int32_t start, int32_t step,
                             int32_t include);
  // The nearest character with an enemy gauge row.
  CArrangeBase* FindNearestGaugeEnemy(CCharMgr* searcher, float range, uint32_t kindMask);
  // A gauge character, or its first attackable part, in a clear line of
  // sight; failing that the controlled character's monster target.
  CArrangeBase* FindVisibleGaugeEnemy(CCharMgr* searcher, float range, uint32_t kindMask, int32_t start,
                                      int32_t step);

  // ---- icon, digit and sheet-text drawers (render/hud_icons.h) ----
  void DrawItemIcon(int32_t icon, int32_t x, int32_t y, float alpha, float scale, uint32_t colour, uint32_t add);

  // ---- flags, difficulty, levels and play time ----
  uint32_t GetFlag(uint32_t id) const;
  // 1 (bit 0x4), else 4 (bit 0x2), else 3 (bit 0x1), else 2.
  int32_t GetDifficulty() const;
  const char* GetDifficultyName() const;
  // Each reads the difficulty afresh; every factor is 1.0 at level 2.
  float GetDifficultyAttackScale() const;
  float GetDifficultyHitScale() const;
  float GetDifficultyExGaugeScale() const;
  float GetDifficultyEnemyHpScale() const;
  float GetDifficultyDirectDamageScale() const;
  float GetExpRate() const;
  float GetDifficultySpScale() const;
  float GetDifficultyStunScale() const;
  // The experience total of the level on the character's curve; 999999999
  // for a character that is no party member.
  int32_t GetExpForLevel(int32_t level, const CCharMgr* character) const;
  void GetPlayTimeHMS(uint32_t* hours, uint32_t* minutes, uint32_t* seconds) const;
  // Per mille of the flags 4002 to 4039 that hold 99.
  int32_t RatioOfFlagsEqual99() const;
  // Per mille of the flags 3001 to 3224 with bit 0x200000.
  int32_t RatioOfFlagsWithBit21() const;

  // Appends a line to the pick-up log (kind 0 only) with its colour.
  void AddTextLog(int32_t kind, const char* text, uint32_t value) { messageLog.AddTextLog(kind, text, value); }

  // ---- items ----
  ItemRecord* GetItemRecord(int32_t id) const;
  int32_t GetItemCount(int32_t id) const;
  int32_t GetItemMax(int32_t id) const;
  // The owned count, the copies (with the flag) and what members of the
  // party wear.
  int32_t GetItemTotal(int32_t id, int32_t withCopies) const;
  int32_t GetItemRoom(int32_t id) const;
  // id + 1 when the item was gained (also at its limit), else 0.
  int32_t GainItem(int32_t id);
  // Copies the record into the first free extra record 1000 to 1999 and
  // gains it; 0 when none is free.
  int32_t AddExtraItem(const ItemRecord& record, int32_t noSort);
  // Modes: 2 buying, 3 selling, 4 tempering, 5 mixing; any other the cost.
  int32_t GetItemPrice(int32_t id, int32_t mode) const;
  int32_t IsItemSellable(int32_t id) const;
  // 1 with the value of the item's first attribute of the kind, else 0.
  int32_t GetItemAttr(int32_t id, int32_t kind, int32_t* value) const;
  int32_t IsItemSeen(int32_t id) const;
  // 1 weapons, 2 armour, 4 accessories, 8 consumables, 16 key items, 32, 64
  // and 128 the material pairs, 256 the rest; 0 without a record.
  int32_t GetItemCategory(int32_t id) const;
  const ItemSortEntry* GetItemSortEntry(int32_t position) const;
  const ItemPtRecord* GetItemPtRecord(uint32_t index) const;
  // The cells the collection screens need, with per-category totals and
  // owned counts (one more entry than categories, the last for items of no
  // category), the number of categories shown, and the ids in cell order
  // (-1 for one not obtained), at most idCapacity of them.
  int32_t GetItemCollectionCount(int32_t* totals, int32_t* owned, int32_t* shownCount, int32_t* ids,
                                 int32_t idCapacity, int32_t* idCount) const;
  // The record the item would become when tempered with the material.
  void BuildTemperPreview(ItemRecord* out, int32_t itemId, int32_t materialId) const;

  // Upgrade bonuses and factors of an item: 0 or 1.0 without a level.
  float GetParamScale(int32_t id) const;
  int32_t GetBurnBonus(int32_t id) const;
  float GetBurnScale(int32_t id) const;
  int32_t GetFreezeBonus(int32_t id) const;
  float GetFreezeScale(int32_t id) const;
  int32_t GetParalyzeBonus(int32_t id) const;
  float GetParalyzeScale(int32_t id) const;
  int32_t GetPoisonBonus(int32_t id) const;
  float GetPoisonScale(int32_t id) const;
  float GetHpDrain(int32_t id, float amount) const;
  int32_t GetHpBonus(int32_t id) const;
  int32_t GetCriHitBonus(int32_t id) const;
  int32_t GetCriDefenceBonus(int32_t id) const;
  int32_t GetSpBonus(int32_t id) const;
  float GetSpScale(int32_t id) const;

  // ---- achievement conditions (game/records/achievement_checks.cpp) ----
  // Each queues its achievement number (CGame::QueueAchievement) when its
  // condition holds; an earned number is never queued again. The money
  // check and the four counters update their flag word even then.

  // 13: the highest money held (flag 4975) follows the money; 1,000,000.
  void CheckAchievement13();
  // The time-attack end: 50 a cleared rush (flag 4971), 49 a win unhurt
  // (flag 4988), 51 no retries (flag 4973 is 0), 48 a battle of 900 ticks
  // or less (flag 447).
  void CheckAchievement50();
  void CheckAchievement49();
  void CheckAchievement51();
  void CheckAchievement48();
  // 12: tempering at the shop.
  void QueueAchievement12();
  // 5: every catalogue item 0 to 899 of a kind other than 0 and 133 obtained.
  void CheckAchievement5();
  // 7: every item of the material library obtained (an empty library too).
  void CheckAchievement7();
  // 19: 2,000 kills in all (flag 528).
  void CheckAchievement19();
  // 2: the 36 memory words (flags 1301 to 1336) all set.
  void CheckAchievement2();
  // 1: the whole world explored; looked at on one tick in 64.
  void CheckAchievement1();
  // 27 to 32: five hours (540,000 ticks) led by character kind 1 to 6
  // (flags 4982 to 4987); looked at on one tick in 32.
  void CheckAchievement27();
  void CheckAchievement28();
  void CheckAchievement29();
  void CheckAchievement30();
  void CheckAchievement31();
  void CheckAchievement32();
  // 11: every learned skill of members 0 to 5 at level 3 or more.
  void CheckAchievement11();
  // 3: every treasure box (flags 3001 to 3224) opened.
  void CheckAchievement3();
  // 18: a walked distance (flag 4976) of 20,000,000.
  void CheckAchievement18();
  // Feat counters: each raises its flag word by one, then queues at its
  // mark: aerial kills 4979 (22, 1,000), excellent kills 4981 (24, 500),
  // guards 4977 (20, 50), skill finishes 4980 (23, 500).
  void CountAerialKill();
  void CountExcellentKill();
  void CountGuard();
  void CountSkillFinish();

  // ---- experience, levels and kills (game/items/experience.cpp) ----
  // Gives the reward's experience (the record in the status layout: its
  // level and experience) to member 0 to 9, or with -1 to members 0 to 5;
  // any other member, or no record, gives nothing. From a kill it is scaled
  // by the difficulty, and a member's equipment bonus (kind 34) adds to it.
  // Members rise up to level 60 by their curve, keeping their HP ratio; a
  // member at 60 keeps the level-98 total as experience.
  void AwardExp(const CharStatus* record, int32_t fromKill, int32_t which);
  // Counts a kill of the monster type code for the library (up to 100 a
  // kind) and checks the library's achievement (6). 0 for a code outside
  // the 192 monsters, else 1.
  int32_t CountKill(int32_t code);
  // Arms the kill trigger: after count kills of the monster made with the
  // weapon, the event "file:function" is requested. The name is cut to 63
  // characters.
  void SetKillTrigger(int32_t weapon, int32_t monster, int32_t count, const char* event);
  // Steps the kill trigger for a monster's death by the killer.
  void CheckKillTrigger(int32_t code, CCharMgr* killer);

  // ---- party members and skills ----
  int32_t GetMemberIdOfChar(const CCharMgr* character) const;
  // The member block of a party character; null for anyone else.
  const MemberBlock* MemberBlockOfChar(const CCharMgr* character) const;
  int32_t GetPartySlotOfChar(const CCharMgr* character) const;
  bool IsGuestInParty(int32_t member) const;
  // Gives the party characters their stored ailments, and with the flag
  // their stored word and value.
  void ApplyPartyStatus(int32_t withHp);
  // Plays a random voice of the kind for the member's character.
  void PlayMemberVoice(int32_t member, int32_t kind);

  const SkillRecord* FindSkill(int32_t id) const;
  // The slot's skill after promotion by its level; the slot's own id when
  // the skill has no record.
  int32_t ResolveSkillId(const SkillSlot& slot) const;
  int32_t GetSlotSkillId(int32_t member, int32_t slot) const;
  const SkillRecord* GetSlotSkill(int32_t member, int32_t slot) const;
  int32_t GetSlotSkillLevel(int32_t member, int32_t slot) const;
  int32_t GetSlotSkillExp(int32_t member, int32_t slot) const;
  int32_t GetSlotSkillNextExp(int32_t member, int32_t slot) const;
  int32_t GetSlotSkillCost(int32_t member, int32_t slot) const;
  int32_t GetSlotSkillIcon(int32_t member, int32_t slot) const;
  const char* GetSlotSkillDesc(int32_t member, int32_t slot) const;
  int32_t GetSlotSkillPowerRating(int32_t member, int32_t slot) const;
  int32_t GetSlotSkillStunRating(int32_t member, int32_t slot) const;
  int32_t GetSlotSkillRangeRating(int32_t member, int32_t slot) const;
  int32_t GetSlotSkillAreaRating(int32_t member, int32_t slot) const;
  SkillSlotMatch FindSkillSlot(int32_t member, int32_t skillId) const;
  int32_t GetSkillShortcut(const CCharMgr* character, int32_t entry) const;

  // ---- item services, equipment and the party roster (game/items/item_services.cpp,
  // game/items/equipment.cpp, game/items/party_roster.cpp) ----

  // The sum of the item's eight upgrade levels, each signed; 0 without a
  // record.
  int32_t GetItemUpgradeTotal(int32_t id) const;
  // Takes up to count of the item out of the inventory, one at a time, and
  // answers what is left; a count below 1 only answers. An extra record
  // whose last copy goes is freed as ReleaseItemRecord does. 0 for ids
  // outside the table.
  int32_t ConsumeItem(int32_t id, int32_t count);
  // Frees the extra record 1000 to 2015 once none is owned and no member
  // wears it: every field all one bits, the sorted list rebuilt. 1 when
  // freed.
  int32_t ReleaseItemRecord(int32_t id);
  // Puts the current map first in the recent-gathering list of the item's
  // gathering group; a map already listed (by number or by name) moves to
  // the front. Nothing for an item without a group or a map without a name
  // entry.
  void NoteGatheringMap(int32_t id);

  // 1 when the item's kind fits the member under the mask (kEquipWeapon,
  // kEquipArmour, kEquipAccessory); else 2 for a kind of 87 and above under
  // kEquipSpecial; else 0. Any member index above 9 asks whether it fits
  // some member (special kinds not counted); a negative one fits nothing.
  int32_t CanEquip(int32_t member, int32_t id, uint32_t mask) const;
  // Puts the item (-1 none) into the member's slot (EquipSlot). The old
  // piece goes back to the inventory and the new one comes out of it,
  // unless keepInventory is set; an old piece the inventory cannot take
  // back stops the exchange with 0. The effect table is computed again and,
  // with refresh, a changed look has the character rebuilt after the frame
  // (engine message 31). 0 for a member outside 0 to 9 or an id that names
  // no record.
  int32_t EquipToSlot(int32_t member, int32_t slot, int32_t id, int32_t refresh, int32_t keepInventory);
  // The weapon setter also unlocks the weapon's skill, drops set skills
  // that are no longer usable and takes the weapon's attack type.
  int32_t SetEquipWeapon(int32_t member, int32_t id, int32_t refresh, int32_t keepInventory);
  int32_t SetEquipArmor(int32_t member, int32_t id, int32_t refresh, int32_t keepInventory);
  int32_t SetEquipAccessory(int32_t member, int32_t id, int32_t index, int32_t refresh, int32_t keepInventory);
  // Tries the item in the slot kind (1 weapon, 2 armour, 4 accessory) and
  // puts the worn piece back: result [0] success, [1] and [2] the item's
  // bases, [3] to [5] the change of the attack and defence totals and of the
  // maximum HP, rounded. HP stays as it was. 1, or 0 with [0] = 0.
  int32_t PreviewEquipItem(int32_t member, int32_t id, int32_t slotKind, int32_t result[6], int32_t accessory);
  // The member's effect table: per attribute kind the sum of the worn
  // items' amounts within -100 to 100, then the character's own pairs over
  // it. All zero for a member without a block.
  void ComputeEquipEffects(int32_t member, int8_t table[kEquipEffectKinds], CCharMgr* character) const;
  // The worn pieces' strength and defence bases, with the kill and walking
  // bonuses outside memory battles; 0 for a member outside 0 to 9.
  float GetEquipStr(int32_t member) const;
  float GetEquipDef(int32_t member) const;

  // Makes the member (0 to 9) the leader, or rotates the trio forwards (-1)
  // or backwards (-2) to the next living member. 1 when the roster changed,
  // 0 when it did not (the controlled character is then still the
  // leader's). Other targets change nothing.
  int32_t ChangePartyLeader(int32_t target, int32_t skipHpCheck, int32_t noEffects);
  // The party list follows the active slots and the joined flags, compacted;
  // the party characters' live state goes into their member blocks.
  void RefreshPartyOrder();
  // 0 with fewer than three members in the trio, 1 when their attack types
  // all differ, else 2.
  void CheckPartyVariety();
  // Once a tick: "CommandAttack" or "CommandAvoid" switches the stored
  // command mode, with the leader's voice and the notice.
  void UpdateCommandMode();
  // A member's parameter (combat/party_param.cpp): the live character's,
  // else computed from the stored status and the member block.
  float GetPartyMemberParam(int32_t member, int32_t index);
  // Copies each party character's ailments and two live values into its
  // member block (actor/party_list.cpp).
  void StorePartyMemberState();
  // The first party-list entry equal to old (below 1: the first empty one)
  // takes new; where new stood already, that entry takes old
  // (actor/party_list.cpp).
  void SetPartyListEntry(int32_t oldCode, int32_t newCode);

  CGame* game = nullptr;

  // The work area of a game in play.
  MemberBlock members[kPartyMemberCount]{};
  int32_t MemberState[kPartyMemberCount]{};  // kMemberInParty, kMemberLeader, kMemberGuest
  int32_t ActiveParty[kActivePartySlots]{};   // member indices, -1 empty; slot 0 leads
  uint32_t PlayTimeTicks = 0;                 // 1/30 s
  int16_t itemCounts[kItemRecordCount]{};     // by item id; negative reads as 0
  ItemObtainedBits obtained{};
  PointLightTable pointLights{};

  // What the game object's services read.
  uint32_t PartyMoney = 0;
  // The area item (735) is in effect: alternate footsteps, party characters
  // silent.
  int32_t areaItemMark = 0;
  int32_t spGauge = 0;       // the party's SP, 0 to 10000: skill costs x 100
  static constexpr int32_t kSpGaugeFull = 10000;
  // Gains from hits not yet thrown as orbs (150 SP, 1000 EX each).
  int32_t spOrbStore = 0;
  int32_t exOrbStore = 0;
  // The leader's charge: ticks it has built, and set once it is ready.
  float chargeCounter = 0.0f;
  int32_t chargeReady = 0;
  // Skill and extra-skill state of the controlled character: the extra
  // skill asked for this tick, the HUD's extra button level (0 to 5), the
  // type code of the last skill user and the skill banner's ticks.
  uint8_t exRequest = 0;
  int32_t exButtonLevel = 0;
  int32_t lastSkillUser = 0;
  uint8_t skillBanner = 0;
  // Ticks the leader keeps its fighting stance; 1 while play is restricted
  // to the held tool (player control sets it each tick).
  float stanceTimer = 0.0f;
  int32_t restrictedMode = 0;
  // 0x1 a message window is open, 0x4 cleared by skills, 0x8 a map is up.
  uint32_t pauseBits = 0;
  // The monster the player picked with the target-change actions.
  CCharMgr* selectedTarget = nullptr;
  float speedOverride = 0.0f;   // while positive, every player moves at this factor
  int32_t shrinkMark = 0;    // the party-shrink item (736) is in effect
  // Scene values that event scripts read as system values 2 and 32.
  int32_t scriptValue2 = 0;
  int16_t scriptFlag32 = 0;
  // Drawing modes for the special passes: the first draws every mesh with
  // one shader, the second with the outline family and near-view culling.
  int32_t specialDrawModes[2]{};
  // The default container of effects made without a time-scale source.
  float worldTimeScale = 1.0f;
  // The party's size: 1.0, down to 0.3 while the shrinking item is in
  // effect. Party characters are drawn, moved and lifted at it, their
  // effects drawn at it, and the camera frames the party at it.
  float partyEffectScale = 1.0f;

  // Footsteps: the step counter cycles 0 to 3 and picks one of the four
  // sounds of a ground; no step is heard unless the map-entry quiet timer
  // is exactly 0; while the area item (735) is in effect the alternate
  // sounds play.
  uint8_t footstepCounter = 0;
  float quietTimer = 0.0f;
  // The action scripts' footsteps: while the timer (ticks, counted down by
  // the tick) runs, a character of another type code than the one that
  // stepped last makes only the step effect; the variant is redrawn
  // (0 to 2) when the stepping type changes.
  float footstepTimer = 0.0f;
  int32_t footstepType = -1;
  uint8_t footstepVariant = 0;

  // The monster kinds whose effect sets are loaded, with the sets' names.
  int32_t monsterEffectCodes[kMonsterEffectSets] = {};
  int8_t monsterEffectCount = 0;
  char monsterEffectNames[kMonsterEffectSets][kEffectSetNameBytes] = {};
  // The effect files event scripts loaded by name; "" a free slot.
  static constexpr int32_t kScriptEffectSlots = 8;
  char scriptEffectNames[kScriptEffectSlots][kEffectSetNameBytes] = {};
  // The quest board the board menu shows ("QuestBoard").
  int32_t QuestBoardNumber = 0;
  // Where the diary and the memory gallery reopen while this scene lives:
  // the diary's tab id and story index last shown, the gallery's tab (0
  // memories, 1 bosses) and entry id last under the cursor. A new game sets
  // them to 0, -1, 0 and 0.
  int32_t DiaryLastPage = 0;
  int32_t DiaryLastStory = 0;
  int32_t MemoryLastTab = 0;
  int32_t MemoryLastEntry = 0;

  // Player control's state of the controlled character; events clear it.
  float controlTimer = 0.0f;
  int32_t controlFlag = 0;
  // Rates of the controlled character's action script: the button-mash
  // value adds to mashing actions, the dash factor multiplies while it
  // dashes.
  float buttonMash = 0.0f;
  float dashRateFactor = 1.0f;

  // What the frame step reads.
  void* window = nullptr;  // the open menu window, null when none
  int32_t windowKind = 0;
  uint8_t inputLock = 0;   // the scene holds the ticks' new input back
  int8_t ffHold = 0;       // ticks "Back" has been held during an event, 0..120
  uint8_t ffTurbo = 0;     // set while the turbo button is held
  // Set by player control when it takes a tap for itself: the touch ripple
  // of that tap is not shown, and the byte is cleared.
  uint8_t tapSuppress = 0;

  // ---- what the per-draw mesh constants read (render/mesh_shader) ----
  int32_t sceneLit = 0;        // the 3D pass draws the lit scene
  // Set while the character pass draws the objects: the mesh shader lifts
  // their light toward white.
  uint8_t drawingObjects = 0;
  // The characters' point lights the update gathered: positions (x, y, z
  // and a range) and colours.
  static constexpr int32_t kCharLights = 6;
  int32_t charLightCount = 0;
  Vec4 charLightPositions[kCharLights]{};
  Vec4 charLightColours[kCharLights]{};

  // The current map's event boxes.
  EvBox evBox{};
  // 0 normal; 1 or 2 duck the music to a quarter of its level; 3 the event
  // script holds the music level. 0 at map load.
  uint8_t BgmDuckState = 0;

  // The event state the stop-flag commands reset: the combat gauge (0 to
  // 150) and its two factors, the five battle-state values (the third is
  // the extra-skill timer), two flag bytes, the full-recovery word and each
  // member's HP kept while it has no character.
  float CombatGauge = 0.0f;
  float combatGaugeFactors[2] = {1.0f, 1.0f};
  float BattleStateValues[5] = {};
  uint8_t stopFlagByte = 0;
  uint8_t presetFlagByte = 0;
  uint32_t fullRecoveryWord = 0;
  float storedMemberHp[kPartyMemberCount] = {};

  // The current map and its identity matrix, the source of the record's
  // world matrix resets.
  MapRecord mapRecord{};
  // The arrangement read for the current map.
  ArgData argData{};
  int32_t mapIndex = 0;
  int32_t mapWord = 0;
  char mapName[64] = {};  // the map's display name, for the save header
  int32_t ArbDefaultGroundKind = 0;

  RwLock markerLock{};  // "rwlockMapMarker": the map markers
  uint32_t markerColours[6] = {};
  uint8_t markerTable[kMarkerTableBytes] = {};
  int32_t markerCounts[2] = {};

  ScreenFadeLayer screenFade{};
  CameraSystem camera{};
  // Faces the camera: what stands in the scene as a flat picture (item
  // icons) turns with it. The scene's update keeps it.
  Mat44 billboard{};
  CameraSystem altCamera{};  // the shadow cascades' view
  int32_t altView = 0;       // set: drawing uses the alternate camera
  MsgWindow messageWindows[kMessageWindows]{};
  EventStill eventStill{};
  WindowWork windowWork{};
  uint8_t menuByte = 0;

  // The rest of the work area that a save image holds.
  uint32_t workVersion = 0;
  MemberStatusRecords MemberStatusStore{};
  int16_t ActiveFieldItem = -1;  // the field item in use, -1 none
  int32_t mapScreen[3] = {};
  float mapZoom = 0.0f;
  // Each member's status range (HP, STR, DEF and EXP minimum and maximum).
  float statusRanges[kPartyMemberCount][8] = {};

  // Scales, character indices and colours the scene's update keeps.
  float sceneScales[8] = {};
  int32_t characterIndices[2] = {};
  Vec4 sceneColours[3] = {};
  int16_t screenPoints[kScreenPoints][2] = {};  // -32768 none

  AttackListEntry* attackList = nullptr;  // "enumatk": the learned skills
  int32_t attackCount = 0;
  int32_t* keyItems = nullptr;  // "PIenum"
  int32_t keyItemCount = 0;
  int32_t* usableItems = nullptr;  // "AIenum"
  int32_t usableItemCount = 0;
  Sema itemCueLock{};  // "itemcuesema"
  uint8_t itemCue[kItemCueBytes] = {};

  EnemyGaugeList enemyGauges{};

  // ---- HP changes (actor/char_hp.cpp) ----
  TimedMarkerTable timedMarkers{};
  // The battle numbers over characters (game/effects/timed_markers.cpp): the first
  // free entry takes the marker, a full table drops it. While attached the
  // marker stands at its position plus the follow vector.
  void AddTimedMarker(int32_t kind, int32_t value, float x, float y, float z, float scale, const Vec4* follow,
                      CArrangeBase* owner, float unused, float r, float g, float b);
  // Ages, fades and projects the markers, `passes` times.
  void UpdateTimedMarkers(int32_t passes, const Mat44* view, const Mat44* projection);
  // The owner's markers keep the place the owner had and let go of it.
  void ShiftOwnerMarkers(const CArrangeBase* owner);
  void DrawTimedMarkers();
  int32_t gaugeSlot = 0;
  EmotionBalloonMgr balloons{};
  FieldOverlay overlay{};
  int32_t ExitEntry = 0;  // the current entry point; -1 none
  int32_t evBoxIndex = 0;  // the current event box; -1 none

  // The scene light: the default and the current direction and colour.
  Vec4 lightDirection{};
  Vec4 lightColour{};
  Vec4 ModelLightVector{};
  Vec4 currentLightColour{};
  ZapEffect zap{};
  PostFilterParams postFilter{};
  uint8_t eventLock = 0;  // set: no autosave starts
  uint32_t characterFrames[6] = {};
  uint32_t generalFrames = 0;

  // The HUD: the scene's update keeps its alpha (0..1) and its tint
  // (0xAARRGGBB), which every HUD element multiplies in.
  float hudAlpha = 1.0f;
  uint32_t hudTint = 0xFFFFFFFFu;
  MessageLog messageLog{};  // the pick-up log
  float minimapFade = 0.0f;  // 0..1
  uint8_t timerMode = 0;     // non-zero: a timed event hides the minimap
  // The field clock the day hour was last worked out from (none at first)
  // and that hour.
  int32_t hourClock = INT32_MIN;
  float hourCache = 0.0f;
  float clockFaceFade = 1.0f;  // 0..1

  // ---- movement (game/maps/map_hit.cpp, game/items/move_services.cpp, actor/char_move.cpp,
  // actor/char_vertical.cpp, actor/move_sweep.cpp) ----

  // A sphere against the collision groups of the mask, in this order: 0x80
  // "@CD_" (3), 0x01 "@CA_", "@MNA_", "@MSA_" (1), 0x400 "@LA_" (1, off under
  // the shrinking item), 0x02 "@CT_" (1), 0x08 "@CM_" (1), 0x10 "@CE_" (2, by
  // each model's condition), 0x40 "@CC_" (2), 0x100 "@MNA_" (1), 0x200
  // "@MSA_" (1). Without a hit point the first group touched answers. With
  // one every model is tested: the nearest contact's point is written (and
  // its unit normal, the zero vector when nothing was touched) and the
  // answer is the last group touched. A "@CE_" contact writes its model.
  int32_t MapHitSphere(const Vec4* centre, float radius, Vec4* hitPoint, uint32_t mask, ModelNode** hitModel,
                       Vec4* normal);
  // A sphere swept from `from` to `to`: 3 at the first "@CD_" model touched
  // (its point and unit normal written), 1 for the walls of 0x01, 0x400,
  // 0x02, 0x08, 2 for "@CE_" (its model written); then, for a character with
  // a model, 1 when its contact test toward `to` touches another character;
  // else its exit-area check at `to` when above 0, else 0. wallsOnly leaves
  // faces turned up out of the swept test.
  int32_t MapHitCapsule(const Vec4* from, const Vec4* to, float radius, CCharMgr* character, uint32_t mask,
                        ModelNode** hitModel, Vec4* hitPoint, Vec4* normal, int32_t wallsOnly);
  // 1.0, or 1.025 + 0.025 x the item's last upgrade level when it is above 0.
  float GetItemSpeedFactor(int32_t id) const;

  // The dash: its power (150 at a dash start) and the speed factor it gives
  // the controlled character.
  float dashPower = 0.0f;
  float dashMoveScale = 1.0f;
  // The dash's animation speed factor (the move factor is dashMoveScale).
  float dashAnimScale = 1.0f;
  // Player control's: the EX gain's tick accumulator, the guard latches a
  // pad release clears, the stick of the last tick and the mashing power
  // of a struggle, and where the last save point was met.
  float exTrickle = 0.0f;
  uint8_t guardLatch[2] = {};
  Vec4 lastStick{};
  float mashPower = 0.0f;
  Vec4 savePointPos{};
  char savePointMap[kMapNameBytes] = {};
  // The gimmick the leader stands at: "Action" (or the pending word) uses
  // it when the required type code (-1 anyone) is the leader's.
  struct GimmickSlot {
    CArrangeBase* object = nullptr;
    const Mat44* matrix = nullptr;  // optional: the point to face
    char event[kEventNameChars] = {};
    int32_t kind = 0;
    int32_t typeCode = -1;
    int32_t busy = 0;
    int32_t second = 0;
    int32_t pending = 0;
  };
  GimmickSlot gimmick{};
  // While the flag is set party characters move at 1.1 with a positive
  // count, else at 0.75.
  uint8_t speedModifierFlag = 0;
  int16_t speedModifierCount = 0;
  // The warp that is running (field/warp_info.h), null none: nobody moves
  // horizontally, playable characters neither fall nor probe the floor, and
  // nobody loses HP.
  WarpInfo* warpInfo = nullptr;
  // Under water with item 738: how long the party has idled, and whether it
  // rose this tick.
  float diveIdleTimer = 0.0f;
  uint8_t riseFlag = 0;

  // ---- the tick of play and its services (game/scene/game_tick.cpp,
  // game/scene/play_services.cpp) ----
  // Services the tick calls: the field step and the scene tint
  // (game/timers/scene_tint.cpp) and the save snapshot
  // (game/saves/save_snapshot.cpp); markers and focus have their own
  // section below.
  int32_t GameFieldStep(int32_t running);
  void StepSceneTint();
  void MakeSaveTemp(int32_t mode);

  // Any bit freezes the field: 0x1 a message window is up, 0x8 the
  // memory battle's quit menu is open.
  uint32_t holdBits = 0;
  uint8_t gameOverState = 0;  // 0 in play, 1 to 7 while the game is over
  uint8_t leaveMark = 0;      // set: the scene returns to the title
  uint8_t quitMenuState = 0;
  float timeScale = 1.0f;     // the game clock's amount a tick
  // Non-zero: party characters take no poison, trap or drowning damage.
  int32_t DamageHold = 0;
  // While the value is positive the leader's entry into deep water lifts
  // it by the factor.
  float LeaderLiftBoost = 0.0f;
  float LeaderLiftBoostFactor = 1.0f;
  // The tick step by the field's time scale, set by the field step.
  float FieldTimeStep = 1.0f;
  // The scene tint eases toward the target (blue in the low byte).
  float sceneTint[4] = {};
  uint32_t sceneTintTarget = 0;
  float actionCountdown = 0.0f;  // set to 30 by an action-script command
  int32_t voiceCooldowns[kPartyMemberCount][kVoiceKinds] = {};
  int32_t cameraModeMark = 0;
  SceneMoviePlayer moviePlayers[2] = {};
  int32_t leaderChangeRequest = 0;  // 1 "PartyChange", 2 "PartyChangeRev" pressed
  // Set by the touch buttons: camp, big map and the two item menus.
  int32_t menuRequests[4] = {};
  int32_t itemMenuOrigin = 0;
  float shrinkTimer = 0.0f;  // 0..10
  float timerAccum = 0.0f;
  char timerEvent[kEventNameChars] = {};
  uint8_t ffControlCopy = 0;
  MashGauge mashGauge{};
  int32_t leaderEffectGauge = 0;  // 0..100
  // 2 while a member of the active party has an action state running, else
  // 0: bosses beaten meanwhile wait, ailments pause, the scene dims and
  // party characters lose no HP.
  int32_t partyActionMode = 0;
  // The action-lock byte: the fall that cancels a member's action clears it.
  uint8_t actionLock = 0;
  // Non-zero: the controlled character's script key tests roll as a
  // computer-driven character's do.
  int32_t autoPlay = 0;
  Vec4 savedLookAt{};
  float bigMapBounds[4] = {};  // the big map's view limits: min x, min y, max x, max y
  int32_t gameSpeedRequest[2] = {};
  float gameSpeedTarget = 1.0f;
  float hudFlash[2][8] = {};  // the HUD buttons' flash timers
  int32_t hourZone = -1;      // the hour zone nearest the leader
  // ---- queries, script requests, menu windows and engine messages
  // (scene_queries.cpp, script_requests.cpp, menu_windows.cpp,
  // engine_message.cpp) ----

  // The character an event script names: CGame::FindChar with self, n 0.
  CCharMgr* FindCharByName(const char* name, CCharMgr* self);
  // Work bits 0 to 30 are bits of flag 401, 31 to 61 bits of flag 402; any
  // other id (the id is taken unsigned) answers 0.
  int32_t TestWorkBit(int32_t id) const;
  // The field clock's hour, 0 to just under 24, kept for the clock value it
  // was worked out from.
  float GetDayHour();
  // Opens the named window as the current one, active at once, and fading
  // in shown and enabled, then refreshed; the previous one goes inactive (and
  // hidden unless keepShown) and onto the window stack, or with replace is
  // marked for deletion. Null, and the current window closed, when none can
  // be made.
  CKrQuiWindowBase* OpenMenuWindow(const char* name, float x, float y, int32_t replace, void* creationArg,
                                   int32_t keepShown);

  ScriptRequestQueue scriptRequests{};
  // Windows opened before the current one; a full stack leaves the next out.
  static constexpr int32_t kWindowStackDepth = 16;
  void* windowStack[kWindowStackDepth] = {};
  int32_t windowStackCount = 0;
  // The colour return that the camp's exit starts: the backdrop colour (red,
  // green, blue) eases back from the start over the length in ticks.
  struct ColourReturn {
    float colour[3];
    float start[3];
    float step;
    uint8_t on;
    float length;
  };
  ColourReturn colourReturn{};
  // The arrangement path of the map loaded last, relative to the data
  // folder; saved with the game.
  char argPath[260] = {};
  // Drop pieces alive or on their way: the drop senders raise it, the
  // pieces lower it when they go; changed only atomically.
  int32_t LiveDebrisCount = 0;
  // While above 0 the leader blinks: it counts down after a leader switch.
  float leaderBlink = 0.0f;

  // What a playable character clears: its move-state reset clears the
  // property byte (a character's property 24) and the word beside it; a
  // character with a face picture clears the face word as it goes.
  uint8_t propertyByte = 0;
  int32_t moveStateWord = 0;
  int32_t faceWord = 0;

  // ---- items, equipment and the party roster ----
  // The maps where each gathering group was last gathered from, the most
  // recent first; 0 empty. Saved with the work area.
  uint8_t gatherMaps[kGatherGroups][kGatherMapsKept] = {};
  // The joined characters 1 to 6 (and the trio's) in joining order; 0 empty.
  int32_t PartyOrder[kPartyListEntries] = {};
  // 0 fewer than three in the trio, 1 three attack types, 2 a repeat.
  int16_t partyVariety = 0;
  ChainTally chainTally{};
  int32_t commandModeNotice = 0;  // set when the command mode changes
  // The menu mode: set with the current window's kind when a menu opens (2
  // a window object), 0 once CloseMenuWindow closes it; non-zero while a
  // menu holds the screen.
  int32_t menuOpen = 0;
  // The scene's current map number, set by the arrangement reader.
  int32_t mapNumber = 0;
  // The current map's display name (GetMapName of the map number), set by
  // the arrangement reader; "" when the number has none. The big map shows it.
  char mapTitle[64] = {};
  // The map's place on the world map as the arrangement gives it, and the
  // position the minimap markers and the warp menu take from it (set only
  // for maps with a frame).
  int16_t worldMapWords[2] = {};
  float worldMapPos[2] = {};

  // ---- map markers and exploration (actor/map_markers.cpp,
  // game/maps/exploration.cpp, game/maps/explored_map_image.cpp) ----

  // Adds the marker (x, y in map units without the map offset) unless one
  // matches already (FindMapMarker); a full table takes none. Kinds 2 and 3
  // count towards the marker achievement, kinds from 43 on explore the world
  // map around (value1, value2). 1 when added.
  int32_t AddMapMarker(int32_t kind, uint32_t id, int32_t subId, int32_t x, int32_t y, float value1, float value2,
                       uint32_t extra, int32_t noMap);
  // The first marker of the kind that has the sub-id (not -1), or with
  // sub-id -1 the id and place (map units without the offset) on this map
  // or every map. Its index, or -1.
  int32_t FindMapMarker(int32_t kind, uint32_t id, int32_t subId, int32_t x, int32_t y);
  // Once a tick by the leader's control: the cells round the leader become
  // explored, and on the world map the trail follows the party.
  void UpdateExploration();
  // After the arrangement is read: the map's models placed, its extents and
  // zoom limits, the party at the entry, the fog and the marker key. 1.
  int32_t SetupMapRecord();
  // After SetupMapRecord: the map's explored area is kept under its map
  // number (0 the world map); a field map without a minimap model to
  // measure, or a number past the bits, keeps none (-1).
  void SetMapExploreIndex();
  // The explored-area image of the current map round (x, y), with the
  // half-extents a and b, into the top-left n x n bytes of the 512 x 512
  // image: n 512 in the big-map view, else 128.
  void BuildExploredMapImage(int32_t x, int32_t y, int32_t a, int32_t b);
  // Writes the image into the next of its three textures, which the minimap
  // and the big map then draw.
  void UploadExploredImage(CTexMgr* texMgr);

  static constexpr int32_t kWorldTrailEntries = 64;
  MapMarker mapMarkers[kMapMarkerCount]{};  // under markerLock; the explored area is ExploreMask
  // The world-map pin: the marker it stands on (kNoMapPin none, -1 a free
  // point) and its world position; the minimap points at it.
  static constexpr int32_t kNoMapPin = -2;
  int32_t mapPinIndex = kNoMapPin;
  float mapPinPos[2]{};
  // Where the minimap centres while the current map has nothing explored.
  float minimapCentre[2]{};
  // The stored return point ("SetPortal"): the map's name, the place
  // name, the world-map place and the position; an empty map name is none.
  struct PortalRecord {
    char mapName[16];
    char placeName[16];
    float worldPos[2];
    Vec4 position;
  };
  PortalRecord portal{};
  // The place name the event scripts set.
  char placeName[16] = {};
  int16_t LeaderTrail[kWorldTrailEntries][2]{};  // x, y in world units with the map offset
  int32_t LeaderTrailIndex = 0;                  // the next entry written
  float lastWorldPos[2]{};                      // the party's last place on the world map
  float fogParams[3]{};

  // ---- action markers and target focus (actor/action_prompts.cpp,
  // game/maps/action_markers.cpp) ----

  // Registrations of what the owner can act on this tick: a new entry lives
  // 6 ticks, one registered again is refreshed to 5; the last free entry is
  // taken and nothing when all ten live. Kinds: field objects 0, boxes and
  // areas 1, SetActionPrompt 2 + subkind.
  void SetObjectActionPrompt(int32_t value, const Vec4* position, const char* name, const char* label,
                             CCharMgr* object, CCharMgr* actor);
  void SetAreaActionPrompt(int32_t value, const Vec4* position, const char* name, const char* label,
                           CCharMgr* object, CCharMgr* actor);
  void SetActionPrompt(int32_t value, const Vec4* position, const char* name, const char* label, CCharMgr* object,
                       const char* text, ModelNode* node, int32_t subkind, float extra, CCharMgr* actor);
  // Once a tick: keeps the markers alive, picks the one the leader faces or
  // the player touches, shows its sight and prompt, and plays out a started
  // action.
  void UpdateActionMarkers();
  // Once a tick: the command-mode notice clock and the sight over the
  // monster in focus.
  void UpdateTargetFocus();

  // An action marker: the registration's label is the key of its sight, the
  // caller's value its character filter, its extra word its radius.
  struct ActionPrompt {
    int32_t countdown;   // alive while positive
    char sightName[32];  // the label, the key of its target sight
    char secondName[32];  // the object's name
    char detail[64];
    ModelNode* node;  // its translation is the position; null: the stored one
    Vec4 position;
    int32_t filter;  // -1 anyone, else the character number (1 to 8) that may act
    int32_t kind;    // 1 prompt 238, 3 gimmick, else prompt 239 with the type name
    float radius;    // above 0.1: the leader must stand within it
    CCharMgr* owner;
    CCharMgr* target;
  };
  static constexpr int32_t kActionMarkers = 10;
  ActionPrompt actionMarkers[kActionMarkers]{};
  struct CurrentAction {
    CCharMgr* target;
    int32_t kind;
    int32_t filter;
    const char* detail;
    int32_t positionSource;
    int32_t started;  // set by the leader's "Action" command
    int32_t wait;
    int32_t effect;
    int32_t touchChosen;
  };
  CurrentAction currentAction{nullptr, 0, -1, nullptr, 0, 0, 0, -1, 0};
  CCharMgr* promptedTarget = nullptr;  // the target prompted last tick
  CCharMgr* focusObject = nullptr;
  float commandModeClock = 0.0f;
  // The monster library's knowledge by monster number: kills (up to 100)
  // and the known facts (a counted kill knows them all).
  uint8_t MonsterKillCount[kMonsterKinds] = {};
  uint16_t MonsterInfoBits[kMonsterKinds] = {};
  KillTrigger killTrigger{};
  // The explored-area image of every map (field/map_explore.h).
  uint8_t ExploreMask[kExploredMapBytes] = {};

  // ---- prompts, voices and screen-effect requests (actor/prompts.h,
  // actor/voices.h, actor/screen_effects.h) ----
  KeyPrompts keyPrompts{};
  OverlayController screenOverlay{};
  ZappingRecord zapping{};
  ScreenNoise screenNoise{};
  ScreenRoll screenRoll{};
  // The explored-area image: "mmpBuf" and the textures "_mmptex0" to
  // "_mmptex2" it is shown through.
  RotatingTexture rotatingTexture{};
  ColorStepRecord backgroundColour{};
  FieldTouchWords fieldTouch{};
  // Bit 0x1: an item had no script to run; the scene clears it each tick.
  uint32_t noticeWord = 0;
  // Set when the field item in effect is not the used item's own number.
  int32_t ActiveItemFlag = 0;
  // ---- character lights and pose ----
  // Non-zero: character lights shine whatever the hour.
  int32_t lightsOn = 0;
  // What character drawing multiplies in: the eased character ambient and
  // the field tint (characters and other moving kinds), the map's ambient
  // colour as packed bytes blue, green, red, alpha (field objects).
  Vec4 charAmbient{1.0f, 1.0f, 1.0f, 1.0f};
  Vec4 fieldTint{1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t mapAmbient = 0xFFFFFFFFu;
  // Non-zero: only the character lights that ignore the hour are drawn.
  int32_t lightSuppression = 0;
  // The character whose framing the camera zoom serves; its going resets
  // the zoom. Null none.
  CCharMgr* zoomTarget = nullptr;
  // ---- the HUD's quads (render/hud_quads.cpp) ----
  // Rebuilt every tick; drawn only while the ready word is set. A party
  // character going away clears it until the next build.
  HudQuads hud{};
  int32_t hudReady = 0;
  // What the HUD's last layer shows: the cinema bars' level (0..1) and the
  // fast-forward maximum (set: three arrows).
  float cinemaLevel = 0.0f;
  uint8_t ffMaxByte = 0;

  // ---- draw passes (game/scene/update_passes.cpp, game/scene/game_draw.cpp) ----
  int32_t minimapMark = 0;        // 1 while the minimap model draws
  int32_t exploredImageSlot = -1;  // the explored-area image uploaded this frame
  int32_t headPopupFrames = 0;     // counts down while the head popups animate
  int8_t gameOverFade = 0;         // 0..15
  int32_t gameOverPicture = -1;    // "system/gameover.itp", -1 none
  // The map models' colour: the packed model colour times the time-of-day
  // colour and, while it is on, the override (red, green, blue).
  uint32_t modelColour = 0xFFFFFFFFu;
  float dayColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int32_t colourOverrideOn = 0;
  float colourOverride[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // ---- character effects, homing and effect events (game/effects/char_effect.cpp,
  // game/effects/homing.cpp, game/effects/effect_events.cpp) ----
  // Starts the request's effect with its hit information; the request's
  // owner (when null), side, flags, value e and offset may be rewritten.
  // The effect's slot, or -1.
  int32_t PlayCharEffect(CharEffectRequest* request, float* speedSource);
  // One step of a homing effect's steering: in three dimensions, or kept in
  // the horizontal plane.
  void SteerHoming(EfxSlot* slot);
  void SteerHomingFlat(EfxSlot* slot);
  // A timed game event of the effect: 1 pull, 5 companion, 8 proximity
  // sound, 9 return to the thrower; other kinds do nothing. 0.
  int32_t EffectEventProc(EfxSlot* slot, int32_t kind, int32_t b, int32_t c);

  // ---- hit dispatch and Flash Move (game/effects/hit_dispatch.cpp) ----
  // A node of the effect in its hit window: mode 0 hits characters (1 when
  // the last hit resolution answered non-zero, else 0), mode 1 the map (-1
  // on a hit, else 0). 0 for a slot without a live effect or a radius below
  // 0.001. position is the node's position, where a map contact is written
  // back when the definition asks for it.
  int32_t HitDispatch(int32_t mode, float x, float y, float z, float radius, EfxSlot* slot, Vec4* position);
  // The leader dodged an attack: slow motion, invincibility and the show.
  void FlashMove(CPlayer& leader);
  // Ticks a Flash Move still runs: party characters are invincible.
  float flashMoveTime = 0.0f;
  // Ticks the party AI treats the leader as having just struck; each of the
  // leader's hits sets it.
  float stanceTimer2 = 0.0f;
  // The tick clock's whole tick of the last walking SP, and the skill
  // chant's byte, which the end of a player action clears.
  int32_t lastWalkSpTick = 0;
  uint8_t skillChant = 0;
  // Set when a member learns a skill in battle and uses it at once.
  uint8_t skillAction = 0;
  // Set while the party may not be hit by attacks without an override.
  int32_t partyProtect = 0;

  // ---- drop pieces (game/maps/spawn_object.h) ----
  // Queues a drop piece of the item at the position (z raised by 0.1) with
  // its kind word and launch-speed factor, made after the frame. 0 and
  // nothing queued while the object array is full or kLiveDebrisMax pieces
  // are alive or queued; else 1.
  int32_t RequestSpawnObject(int32_t itemId, const Vec4* position, uint32_t kindWord, float speedFactor);
  // Brings the monster of the number back at the position: the preferred
  // object when it is of that number, else the first fallen and faded or
  // parked one; the clear flag makes it forget its fights. The revived
  // object, or null.
  CCharMgr* RespawnMonster(int32_t number, const Vec4* position, CCharMgr* preferred, int32_t clear);
  // ---- money and orb drops (game/items/money_drop.cpp) ----
  // The amount as coins (1 to 5000, kinds 660 to 667) or orbs (1 and 5;
  // kinds 656, 658 or 668 by the mode, 3 choosing 656 or 658 at random),
  // broken down toward the wanted count of pieces; one drop piece each.
  // The last request's result.
  int32_t SplitMoneyDrop(int32_t amount, int32_t wanted, const Vec4* position, float value);
  int32_t SplitOrbDrop(int32_t amount, int32_t wanted, const Vec4* position, int32_t mode, float value);
  // Set while the shadow map is drawn: pieces draw no icon into it.
  uint8_t shadowMapPass = 0;
  // An item icon (high byte the sheet 0 or 1, low byte the cell of a 16 x 16
  // grid) as a camera-facing quad at the position, alpha-tested; nothing
  // for a negative icon or another sheet (render/item_icon_3d.cpp).
  void DrawItemIcon3D(int32_t icon, const Vec4* position, float alpha, float scale, uint32_t colour, uint32_t add);

  // ---- exit areas, camera boxes and item boxes (actor/entry_points.cpp) ----
  // The map's entry points; ExitEntry above is the exit entered, pending
  // for the map loader, and evBoxIndex the camera box the leader is in.
  EntBase entryPoints{};
  float ExitTime = 0.0f;  // the game clock when the exit was entered
  // The item boxes' two words, cleared by each exit check: bit 0 of the
  // query flag is the item pick-up asking, and an item box touched then
  // sets the other.
  uint32_t ItemBoxQueryFlag = 0;
  uint32_t ItemBoxTouched = 0;
  // The party request the scene turns into deferred kind 33; an exit area
  // entered clears it.
  uint8_t pendingPartyRequest = 0;

  // ---- the save snapshot (game/saves/save_snapshot.cpp) and the restore
  // (field/map_change.cpp) ----
  // Restores the scene from the game object's save block (0), the retry
  // checkpoint (1) or the memory-battle block (2); flag words 0 to 307 are
  // cleared whatever the image holds, a retry sets the retry mark (541),
  // and the save block is given back. 1.
  int32_t ChangeMap(int32_t source);
  // At the start of a new game: what a cleared game carries over from the
  // game object's carry-over image, which is given back. 1.
  int32_t ApplySaveSnapshot();

  // Where the party resumes on the map named beside it (the guest slot's
  // character), and that map's short name; all zero without a guest.
  float escortPosition[4] = {};
  char EscortMapName[kMapNameBytes] = {};
  // The fourth slot's state on a map load (field/map_load.cpp): kEscortNone
  // .. kEscortKept.
  int32_t EscortState = 0;
  // Numbers the placed objects of an arrangement; 1 at each map load.
  int32_t DisplayIdCounter = 0;
  // Set to 10 on a load while the game's arrival bit is set, counted down.
  float arrivalCountdown = 0.0f;
  // The map's eight effect files, released on every load.
  char mapEffectFiles[8][kMapNameBytes] = {};
  // Lines the party up at the entry point the scene's entry index names,
  // keeps or parks the escorted member and opens contact doors next to the
  // leader (field/map_load.cpp); mapName is the map entered.
  void PlacePartyAtEntry(int32_t escortState, const char* mapName);
  // Four further party slot words that event commands keep (member or -1).
  int32_t extraPartySlots[4] = {};
  // Set with the held item by the item pick-up.
  uint16_t heldItemFlag = 0;
  // Menu words that last for the whole game and travel in its saves: set
  // once the player has confirmed a change of difficulty (the sound options
  // ask only before the first), the item menu's last used item (-1 none)
  // and its magic-item cursor (0..7). A new game starts them afresh.
  int32_t difficultyConfirmed = 0;
  int32_t itemMenuLastItem = -1;
  int32_t itemMenuMagicCursor = 0;
  // At 1 gathering points turn up rare items more often.
  int32_t rareFindBoost = 0;
  // The world map's and the warps' state before the last world-map place
  // (lastWorldPos), kept as it stands.
  uint8_t worldMapState[104] = {};
  // The image of the last retry checkpoint, and the block kept while a
  // memory battle runs (its image 0 is the state before the battle).
  uint8_t checkpointImage[409600] = {};
  uint8_t memoryBattleBlock[819200] = {};
  // ---- map transitions, game over, the quit menu and the post-frame
  // update (game/maps/map_transition.cpp, game/scene/game_over.cpp,
  // game/scene/game_rcalc.cpp), with the field's services they call ----
  // The fog of a map just entered: none, and no blend running. 1.
  int32_t ClearFogState();

  // The fog blend toward a target that scripts and the daylight step start.
  struct FogBlend {
    uint8_t active;
    uint8_t colour[3];  // red, green, blue
    float nearTarget;
    float farTarget;
    float framesLeft;
    float current[3];
  };

  int8_t gameOverDim = 0;        // 0..30
  uint8_t gameOverChoice = 0;    // 0 retry, 1 load, 2 title or restart
  uint8_t gameOverChoiceCopy = 0;
  uint8_t quitResult = 0;
  float quitTimer = 0.0f;        // ticks until the quit acts
  FogBlend fogBlend{};
  float fogGamma = 1.0f;         // the exponent of a "fogset" map's fog colour

  // ---- the field's clock and speed, the scene tint and the screen shake
  // (game/timers/day_clock.cpp, game/timers/game_speed.cpp, game/timers/scene_tint.cpp,
  // game/timers/screen_shake.cpp) ----
  // The clock and the daylight of a tick of the field; advance 0 (the
  // frozen field) holds the clock.
  void StepDayClock(int32_t advance);
  float clockAccum = 0.0f;  // tick steps not yet counted on the clock
  Vec4 sunColour{1.0f, 1.0f, 1.0f, 1.0f};
  float lightIntensity = 1.0f;
  // The game speed: hit-stop and the Flash Move's slow motion each halve a
  // scale while they last and let it relax after; the global speed follows
  // the slow-down requests. The scene's time scale is their product.
  float hitStopScale = 1.0f;
  int32_t hitStopCount = 0;  // ticks of hit-stop still to come
  float flashMoveScale = 1.0f;
  float globalSpeed = 1.0f;
  float slowedDisplay = 0.0f;               // 1 while the game runs slowed, falling after
  float fadeValues[2] = {1.0f, 0.0f};       // follow state bits 0x10 and 0x20
  float speedCountdown = 0.0f;
  uint8_t freezeFlag = 0;  // a party character holds the monsters
  uint8_t eventHold = 0;   // an event holds the monsters and the stun drain
  float timeStep = 1.0f;   // the time scale times the tick step
  ScreenShake screenShake{};
  // The point the field's view follows: with mode -1 the map's reference
  // point, approached 5 % a tick.
  Vec4 trackedPoint{};
  int32_t trackMode = -1;
  // The scene's animation clock: the field's time by the time scale, held
  // while the game pauses. The map models animate by it, and scripts and
  // bosses start map motions at it.
  float mapAnimTime = 0.0f;
  float specialActionFade = 0.0f;
  // The two scene multiplier colours: their eased channels (red, green,
  // blue, alpha) and bytes (blue, green, red, alpha).
  float sceneMulState[2][4] = {};
  uint8_t sceneMul[2][4] = {};
  // The dim drawn under menus (channels 0 to 255: red, green, blue, alpha),
  // or a scripted fade of it toward its own target at its own rate.
  struct MenuDim {
    float current[4];
    float target[4];
    uint8_t scripted;
    float rate;
  };
  MenuDim menuDim{};

private:
  bool InParty(int32_t member) const;
  // Achievement helpers: whether the number is earned; queue it when the
  // condition holds; raise a feat counter and queue at its mark; the
  // leader-time check of character kind 1 to 6.
  bool Earned(int32_t number) const;
  void QueueWhen(bool condition, int32_t number);
  void CountFeat(uint32_t flag, uint32_t mark, int32_t number);
  void CheckLeaderTime(int32_t kind);
  // The member block of member 0 to 9: its character's while it has one,
  // else the stored one; null outside.
  const MemberBlock* LiveMemberBlock(int32_t member) const;
  // One member's share of an award (experience.cpp).
  void AwardMemberExp(const CharStatus& record, float base, int32_t fromKill, int32_t member);
  void AwardStoredMemberExp(const CharStatus& record, float base, int32_t fromKill, int32_t member);
  // The item's upgrade level, 0 for an id without a record.
  int32_t UpgradeLevel(int32_t id, ItemLevel level) const;
  // (level + 1) x step from level 1 on, else 0.
  int32_t UpgradeBonus(int32_t id, ItemLevel level, int32_t step) const;
  // 1.0 - 0.1 x level from level 1 on, else 1.0.
  float AilmentScale(int32_t id, ItemLevel level) const;
  // The worn pieces' sum of the base with the bonuses (GetEquipStr, GetEquipDef).
  float EquipTotal(int32_t member, int16_t ItemRecord::*base) const;
  // The slot of a member 0 to 5, slot 0 to 12; null outside.
  const SkillSlot* Slot(int32_t member, int32_t slot) const;
  const SkillRecord* PromotedSkill(int32_t member, int32_t slot) const;
  // POWER, STUN, RANGE or AREA (0 to 3) of the promoted skill; 0 outside.
  int32_t SlotSkillRating(int32_t member, int32_t slot, int32_t rating) const;
};

// The game scene of the run: null outside play.
GameMain* GetGameMain();

// The block the title takes for the game scene.
constexpr uint32_t kGameMainBytes = 1635568;
constexpr uint32_t GameMainBlockBytes() {
  return sizeof(GameMain) > kGameMainBytes ? static_cast<uint32_t>(sizeof(GameMain)) : kGameMainBytes;
}
// Takes the zero-filled block "GameMain", makes it the game's scene and
// starts it (InitGameMain). Null, and no scene, when the block cannot be had.
GameMain* CreateGameMain(CGame* game, int32_t testFlag, int32_t difficulty);
// Gives back what the scene's start took and frees the scene.
void FreeGameMain(CGame* game);

// Time-scale requests: while a slot has frames left, the game runs at its
// scale at most.
struct SlowMotionSlot {
  float scale;
  float framesLeft;
};
constexpr int32_t kSlowMotionSlots = 5;
extern SlowMotionSlot SlowMotionSlots[kSlowMotionSlots];
// 1.0, lowered to the smallest scale of the slots with frames left.
float GetTimeScale();
void ClearSlowMotion();

// A world-map image position (736 x 416 pixels) on the field: x from -1150
// to 1150, z from 650 down to -650. 1.
int32_t WorldMapToWorld(int32_t x, int32_t y, float* worldX, float* worldZ);
// Moves each channel (red, green, blue, alpha) toward the target's by at
// most the frame step times the rate, without passing it; the bytes are the
// channels truncated. Target and out bytes are blue, green, red, alpha.
void FadeColourStep(float current[4], uint8_t out[4], const uint8_t target[4], float rate);

// Set while a menu is to open once the screen allows: the window closing
// then keeps the window selection.
int32_t& PendingMenuWord();
