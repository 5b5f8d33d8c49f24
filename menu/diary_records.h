// The diary's records and manual pages. The records page lists play
// statistics, completion ratios and best battle times, one row per visible
// record, each value formatted with its record's own format text; the
// manual page lists the unlocked manual pages and shows the selected one's
// picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "menu/diary_menu.h"
#include "ui/menu_window.h"

struct ManualEntry;
struct RecordEntry;
class CKrQuiAsyncLoadDraw;
class CKrQuiDiaryListMenu;

constexpr int32_t kRecordBattleTimes = 21;
// Labels and values are cut to this many characters.
constexpr size_t kRecordTextChars = 255;

// What the record values are made of, gathered once when the rows are built.
struct RecordStats {
  uint32_t hours = 0;
  uint32_t minutes = 0;
  uint32_t seconds = 0;
  // Per mille ratios, 0 to 1000.
  int32_t exploreRatio = 0;
  int32_t collectRatio = 0;
  int32_t flagBitRatio = 0;
  int32_t markerRatio = 0;
  int32_t materialLibRatio = 0;
  int32_t monsterLibRatio = 0;
  int32_t questClearRatio = 0;
  int32_t bonds = 0;  // flags 1851 to 1874 of value 2 or more
  uint32_t mostMoney = 0;
  uint32_t distance = 0;
  uint32_t defeats = 0;
  uint32_t flashGuards = 0;
  uint32_t flashMoves = 0;
  uint32_t aerialCombos = 0;
  uint32_t skillFinishes = 0;
  uint32_t excellentKills = 0;
  int32_t battleTimes[kRecordBattleTimes] = {};
  uint32_t clearRecord = 0;
  // Per item category: how many items exist and how many were obtained;
  // categoryArrays entries each. categoryCount is the shown category count.
  const int32_t* totals = nullptr;
  const int32_t* obtained = nullptr;
  int32_t categoryArrays = 0;
  int32_t categoryCount = 0;
};

// The statistics of the running game (categories left unset).
void GatherRecordStats(RecordStats* stats);
// The value text of a record: its format text with the arguments of its
// kind, formatted with typed arguments only; kinds without a value, and
// kinds outside 0 to 47, give the format text unchanged. Cut to the output.
void FormatRecordStats(const RecordStats& stats, const RecordEntry& record, char* out, size_t outSize);

class CKrQuiRecordContents : public CKrQuiStoryContents {
public:
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;

  // The outputs of the item collection count, valid while the rows are built.
  const int32_t* categoryTotals = nullptr;
  const int32_t* categoryObtained = nullptr;
  int32_t categoryArrays = 0;
  int32_t categoryCount = 0;
  int32_t obtainedItems[1000] = {};
  int32_t obtainedItemCount = 0;

protected:
  // Pad speed falls back to "Up", "Down" and the stick; the wheel scrolls
  // wherever the pointer is.
  void ReadScrollInput(float lowest) override;
};

// The value text of the record from the game's statistics and the
// contents' categories.
void FormatRecordValue(const CKrQuiRecordContents* contents, char* out, size_t outSize, const RecordEntry& record);
// Rebuilds the rows: one per visible record, at least 10.
void FillRecordContents(CKrQuiRecordContents* contents, int32_t count, const RecordEntry* table, int32_t tableCount);

class CKrQuiRecordMenu : public CKrQuiWindowBase {
public:
  void BindParts() override;

  int32_t count = 0;
  const RecordEntry* table = nullptr;
  CKrQuiRecordContents* contents = nullptr;
  int32_t shownCount = 0;
};

class CKrQuiManualMenu : public CKrQuiWindowBase {
public:
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void SelectManualPage(int32_t index);

  int32_t count = 0;
  const ManualEntry* table = nullptr;
  CKrQuiDiaryListMenu* list = nullptr;
  CKrQuiAsyncLoadDraw* picture = nullptr;
  int32_t currentPage = -1;
};

void RegisterDiaryRecordClasses();
