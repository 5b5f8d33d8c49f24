// The memory gallery: a memory tab of story scenes unlocked by game flags
// with a grid of 36 thumbnails, and a boss tab of recorded boss fights with
// the best time and party of each at the current difficulty. Choosing an
// entry replays it: the game is kept in a snapshot, the event is queued and,
// for a boss fight, the memory-battle flag is set. From the boss tab the
// online board of a battle opens in ranking mode.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

class CKrQuiDiaryListMenu;
class CKrQuiDiaryListBtn;
class CKrQuiTab;
struct Mat44;
struct MemoryEntry;
struct ModelNode;

// The last guest member taken out of the party for a run, -1 none; every
// guest taken out is kept in the mask (bit = member id) so that all of them
// rejoin after the run. The party holds one guest slot: a guest that stood
// in a trio slot is kept in the second mask too and rejoins the trio as a
// guest, so that it does not push the other guest out.
extern int32_t MemoryGuestMember;
extern uint32_t MemoryGuestMask;
extern uint32_t MemoryGuestTrioMask;

// Tab ids.
constexpr int32_t kMemoryTab = 167;
constexpr int32_t kBossTab = 168;

// The thumbnails' flags: thumbnail i is unlocked by flag 1301 + i.
constexpr int32_t kMemoryThumbFlag = 1301;
constexpr int32_t kMemoryThumbs = 36;

// The backdrop camera's view: from (0, -2073.92, 0) along +Y to (0, 4, 0),
// with +Z up.
void MemoryBackdropView(Mat44* view);

// Party icons of the members in the mask (bit i = member id i, 0..9), left
// to right from (x, y) at the scale.
void DrawPartyIcons(uint32_t mask, float x, float y, float scale, float alpha);

// A thumbnail panel; kind 0 the memory panel, 1 the boss panel (which also
// draws each battle's best time and party).
class CKrQuiMemoryContents : public CKrQuiWindowBase {
public:
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  // Each child with a "THUMB" image gets its cell of the 6-column atlas of
  // 168-texel cells; a locked memory thumbnail shows none. Boss thumbnails
  // come from the menu texture that follows the memory atlas.
  void LayoutThumbnails(int32_t panelKind);

  int32_t kind = 0;
};

// The collection ratio in per cent, drawn in sprite digits: digit d is the
// 32 x 64 texel cell at (512 + 32 d, 320) of the digit sheet; the digits of
// the value end 188 units right of the window's place, 24 apart.
class CKrQuiMemoryCollectRatio : public CKrQuiWindowBase {
public:
  CKrQuiMemoryCollectRatio();
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;

  int32_t value = 0;
  // The system texture of the sprite digits. No texture loaded at start-up
  // is known to hold them, so by default no digits are drawn.
  int32_t digitSheet = -1;
};

// The player's own entry beside the ranking list: four lines from y 250,
// 32 apart, the value column at x 770. Without an own score the time reads
// as the formatter's largest.
struct OwnRankingEntry {
  static constexpr float kTop = 250.0f;
  static constexpr float kPitch = 32.0f;
  static constexpr float kLabelX = 700.0f;
  static constexpr float kColonX = 755.0f;
  static constexpr float kValueX = 770.0f;
  char name[256];
  char rank[16];
  uint32_t party;
  char time[32];

  // False when the board holds no own entry.
  bool Fill();
  static float LineY(int32_t line) { return kTop + kPitch * static_cast<float>(line); }
};

// What a ranking row (list kind 9) shows of a downloaded entry: the rank,
// the name (in the own-entry colour for the player), the party and the time.
struct RankingRowCell {
  static constexpr uint32_t kNameColour = 0xFF000000u;
  static constexpr uint32_t kOwnNameColour = 0xFFFF0048u;
  char rank[16];
  const char* name;
  uint32_t nameColour;
  uint32_t party;
  char time[32];

  // False for an index outside the downloaded entries.
  bool Fill(int32_t index);
};

class CKrQuiMemoryMenu : public CKrQuiWindowBase {
public:
  CKrQuiMemoryMenu();
  ~CKrQuiMemoryMenu() override;
  void Refresh() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  int32_t UpdateListMode();
  int32_t UpdateRankingMode(int32_t result);
  void SwitchTab(int32_t tabId);
  void RestoreCursor(int32_t entryId, int32_t finishBlend);
  void RequestRanking(int32_t direction);
  void BuildRankingList();
  bool HasRankingEntries() const;
  void LeaveRanking(int32_t eventKind, int32_t cancel);
  // Restricted opening by a script: only the memory of the flag may be
  // chosen, and choosing it closes the gallery.
  void SetScriptEntry(int32_t flag);
  bool IsBossTab() const;

  int32_t memoryCount = 0;
  const MemoryEntry* memories = nullptr;
  CKrQuiDiaryListMenu* lists[2] = {};
  CKrQuiMemoryContents* panels[2] = {};
  CKrQuiDiaryListMenu* rankingList = nullptr;
  CKrQuiWindowBase* caption = nullptr;  // "MSG"
  CKrQuiMemoryCollectRatio* ratio = nullptr;
  CKrQuiWindowBase* diffHelp = nullptr;
  CKrQuiWindowBase* viewRankHelp = nullptr;
  CKrQuiWindowBase* nowDiff = nullptr;
  CKrQuiWindowBase* topMenuName = nullptr;
  CKrQuiWindowBase* boardNameLeft = nullptr;
  CKrQuiWindowBase* boardNameRight = nullptr;
  CKrQuiWindowBase* heads[4] = {};  // rank, name, party, time
  CKrQuiWindowBase* vrMsg = nullptr;
  CKrQuiWindowBase* vrLr = nullptr;
  CKrQuiWindowBase* vrToggle = nullptr;
  CKrQuiWindowBase* vrDispType = nullptr;
  CKrQuiWindowBase* vrDispTotal = nullptr;
  int32_t requiredFlag = -1;
  int32_t currentEntry = -1;
  int32_t pressState = -1;
  int32_t pressKind = 0;
  CKrQuiWindowBase* pressedPart = nullptr;
  int32_t resultPending = 0;
  // The new rank and its time, kept from the notice that construction clears.
  int32_t resultRank = 0;
  int32_t resultScore = 0;
  int32_t mode = 0;  // 0 list mode, 1 ranking mode
  CKrQuiTab* tab = nullptr;
  ModelNode* backdrop = nullptr;  // "system/memory.it3"
  float modelTime = 0.0f;
  float blendTime = 0.0f;
  float pulseTime = 0.0f;
  float inputDelay = 0.0f;
  int32_t battleNumber = 0;
  uint8_t rankingRebuild = 0;

private:
  int32_t CurrentTabId() const;
  CKrQuiDiaryListMenu* CurrentList() const;
  CKrQuiMemoryContents* CurrentPanel() const;
  void ShowResultDialog();
  void StartRun(int32_t entryId);
  void PressExit();
  void DrawOwnEntry(TextRenderer* text);
  void LoadBackdrop();
  void DrawBackdrop();
};

void RegisterMemoryClasses();
