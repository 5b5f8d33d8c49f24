// The field objects the object factory makes: levers, switches, blocks,
// props, warp and memory points, boxes, doors, event targets, lights, and
// the sub-hit parts that characters carry. Their behaviour comes with the
// field objects' own work; here they have their class, their type queries
// and the fields others read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "actor/char_mgr.h"

class CTexMgr;
class GameMain;

// The base of the props that pose at full detail once when they appear.
class CObjCharMgr : public CCharMgr {
public:
  // Object flags 6: the posing adds 0x1 and 0x8 at the first pose and takes
  // its ordinary distance rules afterwards.
  CObjCharMgr() { objFlags.objectFlags = 6; }
  int Init() override;
  // The first update starts "ANI_STOP1" when nothing plays and a model is
  // bound.
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;

  uint32_t startFlag = 0;  // set by the first update
};

class CLever : public CObjCharMgr {
public:
  int Init() override;
  // Struck down: toggles (unless no-change is set) with its motion and
  // event, and is whole again at once; never removed.
  int ProcessDeath(int32_t think) override;
  // On (non-zero) shows "ANI_STOP2" and state 1; off "ANI_STOP1" and state 0.
  // The table-AI word goes to 0, so every later posing is at full detail.
  void SetState(int32_t on);
  void SetNotChange(int32_t value) { noChange = static_cast<int16_t>(value); }

  int16_t state = 0;     // 0 off, 1 on
  int16_t noChange = 0;  // while set a strike does not toggle the lever
};

// Field objects of one group: the same group number, kind bit 0x08, the
// same type code and at least 1 HP.
constexpr int32_t kGroupEventBytes = 32;

// A lever of a group: once it shows "ANI_TUNAGI" and is connected, the
// group's event fires when every other lever shows it too. The group event
// is the lever's own event label, which the spawner sets.
class CLeverD : public CCharMgr {
public:
  int Init() override;
  int AIStep(int32_t think) override;
  int ProcessDeath(int32_t) override { return 0; }

  int32_t groupNo = 0;  // the arrangement's group number
  uint32_t started = 0;
  uint32_t connectCounter = 0;  // 1 connected and waiting, 2 fired
  char groupEvent[kGroupEventBytes]{};
};

// A step switch held down by whatever (no monster) stands on it; a group
// fires its event once, when all are fully down.
class CSwitchS : public CCharMgr {
public:
  int Init() override;
  int AIStep(int32_t think) override;
  int ProcessDeath(int32_t) override { return 0; }
  void ForgetObject(CArrangeBase* object) override;

  int32_t groupNo = 0;  // the arrangement's group number
  uint32_t pressed = 0;
  uint32_t fired = 0;
  char groupEvent[kGroupEventBytes]{};
  CCharMgr* presser = nullptr;
};

// A block the leader pushes one unit at a time.
class CBoxP : public CObjCharMgr {
public:
  int Init() override;
  int AIStep(int32_t think) override;
  int ProcessDeath(int32_t) override { return 0; }

  uint32_t state = 0;      // 0 resting, 1 sliding
  uint32_t direction = 0;  // 0 -y, 1 +y, 2 -x, 3 +x
  int32_t slideSteps = 0;
  int32_t pushTicks = 0;
  int32_t pushGrace = 0;
  int32_t chainWindow = 0;
  Vec4 leaderPos{};  // where the leader stood when the push began, moved with the block

private:
  // The surrounding blocks' cells (0 to 24) that hold a block.
  void MarkNeighbours(bool occupied[25]) const;
  // Whether the block and the leader may both move one unit along d.
  bool PathFree(CCharMgr* leader, const Vec4& d);
  void Slide(CCharMgr* leader);
};

// A prop that dies like a character but stays, fully visible.
class CBasicObj : public CObjCharMgr {
public:
  int ProcessDeath(int32_t think) override;
};

// A gathering point: every hit by a party character drops one item (normal
// or, by chance, rare) until its stock is used up; it then lies broken and
// grows back, after a delay or by its flag at the next map load. Its group
// number is its item-point index and marker id.
class CHagitoriObj_BreakVer : public CCharMgr {
public:
  int Init() override;
  // The model is posed only while the point is present, and fully only
  // when it stops or starts waiting.
  int UpdatePose(int32_t force) override;
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int AIStep(int32_t) override { return 1; }
  // Broken: never removed.
  int ProcessDeath(int32_t think) override;
  // Every hit counts one and leaves at least 0.5 HP.
  void AddHP(float delta, int32_t revive, CCharMgr* source) override;
  int WantsSightNotice() override { return markerWritten == 0 ? 1 : 0; }
  void OnSighted() override;
  int IsHarvestObject() override { return 1; }

  // The record's minimum plus a roll over its range; the minimum when the
  // maximum lies below it.
  int32_t DrawStock() const;

  uint8_t wasWaiting = 0;
  float presence = 10.0f;  // ticks; 0 hidden far from the camera
  uint8_t initialised = 0;
  uint8_t markerWritten = 0;
  int8_t remaining = 0;  // the stock of a point without a flag
  int8_t fullStock = 0;  // the stock drawn at the last growth
  float regrowTimer = 0.0f;
  int32_t groupNo = 0;  // the arrangement's group number
  // A copy of the item-point record.
  int32_t countFlag = -1;  // the game flag: the stock in its low byte, the regrow delay above; -1 none
  int32_t regrowDelay = 0;  // ticks, for a point without a flag
  uint16_t normalItem = 0;
  uint16_t rareItem = 0;
  uint8_t minStock = 0;
  uint8_t maxStock = 0;
  uint8_t rarePercent = 0;  // above 100 counts as 100
};

// The rare chance in percent of a gathering point: its percent (at most
// 100) raised by the gatherer's signed rare-find value, and once more
// while the scene's rare-find boost is on.
int32_t GatherRareChance(int32_t percent, int32_t bonus, bool boosted = false);
// The gatherer's signed rare-find value from its member record; 0 for a
// character without one.
int32_t GathererRareFind(GameMain& scene, CCharMgr* gatherer);

// A breakable field object counts while it has pieces left: its own count,
// or the low byte of the game flag that keeps it.
bool HasHarvestLeft(CCharMgr* c, const GameMain& scene);

// A breakable prop: the hit that takes its last HP plays "ANI_DEAD" and its
// event, and it takes no more hits, fades out and goes.
class CBreakObj : public CObjCharMgr {
public:
  // Snaps to the ground once.
  int AIStep(int32_t think) override;
  int ProcessDeath(int32_t think) override;
};

// A warp point: the leader stepping into its box heals the party, records
// its check point and asks for a save snapshot; it then waits before the
// next heal.
class CWarpPt : public CObjCharMgr {
public:
  CWarpPt() { CWarpPt::Init(); }
  int Init() override;
  // Snaps to the ground once; the first update makes the box absolute and
  // shows "ANI_STOP" for a recorded check point, else "ANI_FIRST".
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int AIStep(int32_t think) override;
  int IsWarpPoint() override { return 1; }
  int WantsSightNotice() override { return markerWritten == 0 ? 1 : 0; }
  void OnSighted() override;
  void SetCheckPoint(int32_t bit) { checkPoint = bit; }
  // Forced (the map screen's warp) heals at once; otherwise only with the
  // leader inside the box once the delay allows.
  void Activate(int32_t forced);

  uint8_t markerWritten = 0;
  uint32_t firstUpdatePending = 1;
  int32_t healDelay = 0;
  int32_t checkPoint = -1;  // 0 to 61; -1 none
  Vec4 boxMin{};
  Vec4 boxMax{};
};

// A memory point: invisible until the leader comes near, then it drives
// the scene's memory picture and wave effects while the leader is within
// its radius.
constexpr int32_t kMemoryPictures = 5;
class CMemoryPt : public CObjCharMgr {
public:
  CMemoryPt();
  int Init() override;
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int IsMemoryPoint() override { return 1; }
  int WantsSightNotice() override { return markerWritten == 0 ? 1 : 0; }
  void OnSighted() override;
  // Takes the marker down from the old position before moving.
  void SetPos(float x, float y, float z) override;
  void SetVariant(int32_t value) { variant = value; }
  void SetRadius(float value) { radius = value; }
  // The pictures numbered 0 to 4 in place of the last character before
  // the file name's extension, until one does not load; null textures: the
  // game's texture manager.
  void LoadTextures(const char* path, CTexMgr* textures = nullptr);
  // A script reveals the point.
  void Discover();

  uint8_t markerWritten = 0;
  uint32_t inRange = 0;
  uint32_t revealed = 0;
  float radius = 0.0f;
  int32_t pictureCount = 0;
  int32_t variant = 0;  // non-zero: marker kind 9 instead of 10
  int32_t pictureDelay = 0;
  int32_t waveDelay = 0;
  int32_t pictures[kMemoryPictures] = {-1, -1, -1, -1, -1};

private:
  int32_t MarkerKind() const { return variant != 0 ? 9 : 10; }
  void ResetState();
};

// A floor plate: mode (its group number) 0 the leader presses it, 1 three
// party members at once.
class CObjFSwitch : public CCharMgr {
public:
  int Init() override;
  int AIStep(int32_t think) override;
  // 0 new, 1 waiting to be pressed, 2 pressed, 3 done (its event requested).
  uint32_t state = 0;
  int32_t groupNo = 0;  // the arrangement's group number: the mode
};

// The box flag: item id in bits 0-9, count in bits 10-19 (above 1000: one
// extra item upgraded count - 1000 times), opened, tried, initialised.
constexpr uint32_t kBoxItemMask = 0x3ff;
constexpr uint32_t kBoxOpened = 1u << 20;
constexpr uint32_t kBoxTried = 1u << 21;
constexpr uint32_t kBoxInitialised = 1u << 30;

class CObjTBox : public CCharMgr {
public:
  int Init() override;
  int IsTreasureBox() override { return 1; }
  int AIStep(int32_t think) override;
  // The minimap marker (kind 1) is written once the box has been seen, and
  // again after each change; an opened box removes it.
  int WantsSightNotice() override { return markerWritten == 0 ? 1 : 0; }
  void OnSighted() override;

  // The arrangement's numbers; a flag of another item or never initialised
  // is written anew.
  void Setup(int32_t item, int32_t count, int32_t flag, int32_t kind, int32_t key);
  void WriteFlag(int32_t item, int32_t count, int32_t opened, int32_t tried);
  uint32_t ReadFlag() const;
  // 1 when open or empty.
  int32_t IsOpened() const;
  // The key item; an event-locked box that is open or empty has none (-1).
  int32_t GetKeyItem() const;
  // The leader opens the box.
  void Open();
  // An event-locked box (-2) becomes a box without key (-1) just before its
  // event's prompt opens it.
  void ResetItem() {
    if (keyItem == -2) keyItem = -1;
  }

  // The content taken by Open: message, items, money or the extra item,
  // the flag, and whether the box stays open.
  void OpenContent(int32_t item, int32_t count, int32_t* opened, char* message, size_t capacity);

  int16_t flagId = -1;
  uint8_t boxKind = 0;  // 0 ordinary, 1 and 2 with the fanfare
  uint8_t markerWritten = 0;
  // -1 no key; 0 or more the item that opens it; -2 locked until its event ends.
  int32_t keyItem = -1;
  uint32_t state = 0;  // 0 closed, 1 closed and shown, 2 open, 3 open and shown, 4 opening, 6 closing
  float recloseTimer = 0.0f;  // ticks
  ModelNode* lidNode = nullptr;  // "Null_tre"
};

class CObjDoor : public CCharMgr {
public:
  int Init() override;
  int IsDoor() override { return 1; }
  int AIStep(int32_t think) override;
  // The arrangement's numbers; a flag with bit 1 overrides initially open.
  void Setup(int32_t doorMode, int32_t key, int32_t flag, int32_t initiallyOpen, int32_t sound);
  // The leader works the door: opens a closed one, closes an open one.
  void Interact();
  // 1 in state 0, or in state 1 while "ANI_STOP1" plays on the top layer.
  int32_t IsClosed();
  // Starts the opening unless the door is locked, the leader still stands
  // where the door last refused it, or (not forced) the key item is
  // missing, which makes the door remember the leader's place instead.
  void TryOpen(int32_t forced);
  // Opens at once ("ANI_STOP2", state 3) unless locked, the leader still
  // stands where the door last refused it or (not forced) the key is
  // missing; not forced, it then requests its event.
  void Open(int32_t forced);
  // Closing with the motion (state 6) or at once ("ANI_STOP1", state 1)
  // unless locked; bit 0 of the flag cleared; unless quiet the door's event.
  void Close(int32_t quiet);
  void SetClosed(int32_t quiet);

  // A contact door's leader still inside the square round the refusal.
  bool LeaderAtRefusal() const;
  void ClearOpenBit();

  Vec4 refusedPoint{-100000.0f, 0.0f, 0.0f, 0.0f};  // x -50000 or less: none
  int32_t flagId = -1;   // the game flag keeping the door's state; -1 none
  int32_t keyItem = -1;  // -1 none
  int16_t mode = 0;      // 0 opens on touch, 1 on the action button, else by script
  int16_t state = 0;     // 0 closed, 1 closed and shown, 2 open, 3 open and shown, 4 opening, 6 closing
  int16_t soundId = -1;
  int16_t lock = 0;      // non-zero: open and close requests do nothing
};

// A target that starts its event each time it is struck down, and is
// whole again at once.
class CEventAtariObj : public CCharMgr {
public:
  int ProcessDeath(int32_t think) override;
};

// Requests its event once every 30 whole ticks while it is active.
class CEventCheckObj : public CCharMgr {
public:
  int AIStep(int32_t think) override;
  int ProcessDeath(int32_t think) override;
};

// A prop carrying lights, with a lighter update than a character's.
class CLightObj : public CCharMgr {
public:
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int ProcessDeath(int32_t think) override;

private:
  bool UpdateActivity(int32_t alwaysActive);
};

// A sub-hit part: follows a node of its parent character and forwards the
// hits it takes.
class CSubAtari : public CCharMgr {
public:
  int IsSubPart() override { return 1; }
  // Takes the parent's act flags, yaw, weight and grounded byte.
  void PrepareForHit() override;
  // Follows its parent; without one it hands itself to the deferred
  // release.
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override;
  int AIStep(int32_t) override { return 0; }
  int ProcessDeath(int32_t) override { return 0; }
  // The hit's push-back goes to the parent.
  void PushByHit(const HitParams* hit, int8_t ignored, Vec4* push, int32_t launchKind, CCharMgr* attacker) override;
  // The hit's reaction: a following part makes the parent react from the
  // part's side and lose what the part lost.
  void ReactToHit(const HitParams* hit, int32_t damageAnim, int32_t knockDownAnim, uint32_t reaction, Vec4* push,
                  int32_t launchKind, float knockBackResist, float flinchResist, int32_t keepAnim,
                  CCharMgr* attacker) override;
  // The parent's act flags, facing, weight, grounded byte and state bits.
  void CopyParentState();
  // A parent that goes takes the node and colour links with it.
  void ForgetObject(CArrangeBase* object) override;

  Vec4 offset{};  // position offset from the parent node
  ModelNode* boundNode = nullptr;  // the parent's node the part follows
  CCharMgr* linkedObjects[5]{};    // take the parent's colour fades
  // 1: the part passes its hits on to the parent and shows no gauge of its
  // own.
  uint32_t follow = 1;
  int32_t partMode = 0;
  int32_t hpAbsolute = 0;  // HP given as a value, not per mille of the parent's
};
