/*
 * Turns the running game's flags and ratios into the text rows of the records page, and shows the
 * picture of the manual page under the list cursor. For the records, BindParts counts the visible
 * entries and FillRecordContents takes one RecordStats snapshot, formats the values from it by
 * record kind and builds the row windows. The item counts per category sit in a temporary block
 * that the pane points to just during that build. For the manual, BindParts lists the unlocked
 * entries by table index; Update then follows the cursor and has SelectManualPage swap the
 * picture.
 */
#include "menu/diary_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "core/table/text_db.h"
#include "field/map_explore.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/touch_gesture.h"
#include "menu/diary_tables.h"
#include "menu/menu_parts.h"
#include "ui/diary_list.h"
#include "ui/menu_factory.h"
#include "ui/menu_layout.h"
#include "ui/menu_widgets.h"
#include "ui/window_game.h"
#include "ui/window_tick.h"

namespace {

// Below this alpha the records pane counts as hidden, and its Update leaves out the scrolling.
constexpr float kHiddenAlpha = 0.0001f;
// Positions of parts within the row block, counted from 0; a value part at one of them gets
// partValue 1.
constexpr int32_t kPartsAtStandardSize[] = {18, 19};
constexpr int32_t kNoClearRecordText = 121;
// Battle times of 0 or less count as this many ticks, shown "999:59:99".
constexpr int32_t kNoBattleTime = 1800000;
constexpr float kPadScrollSpeed = 0.85f;

// Game flag words of the play statistics.
constexpr uint32_t kFlagDefeats = 528;
constexpr uint32_t kFlagBondsFirst = 1851;
constexpr uint32_t kFlagBondsLast = 1874;
// The flag range is inclusive, 1874 - 1851 + 1 = 24, so this has to change along with either end.
constexpr int32_t kBonds = 24;
// First of kRecordBattleTimes consecutive words: 21 times take 4950 to 4970.
constexpr uint32_t kFlagBattleTimes = 4950;
constexpr uint32_t kFlagClearRecord = 4973;
constexpr uint32_t kFlagMostMoney = 4975;
constexpr uint32_t kFlagDistance = 4976;
constexpr uint32_t kFlagFlashGuards = 4977;
constexpr uint32_t kFlagFlashMoves = 4978;
constexpr uint32_t kFlagAerialCombos = 4979;
constexpr uint32_t kFlagSkillFinishes = 4980;
constexpr uint32_t kFlagExcellentKills = 4981;


// Obtained of all items over the categories first..last, per mille; a
// category past the arrays counts 0, and no item at all gives 0.
int32_t CategoryRatio(const RecordStats& s, int32_t first, int32_t last) {
  // 64-bit sums keep obtained * 1000 from overflowing, which 32 bits would do from 2147484 items
  // on.
  int64_t total = 0;
  int64_t obtained = 0;
  // The counts are summed before the division, so larger categories weigh more: 10 of 20 and 10 of
  // 80 give 20 * 1000 / 100 = 200, not the mean of 500 and 125.
  for (int32_t c = std::max(0, first); c <= last && c < s.categoryArrays; ++c) {
    if (s.totals != nullptr) total += s.totals[c];
    if (s.obtained != nullptr) obtained += s.obtained[c];
  }
  return total > 0 ? static_cast<int32_t>(obtained * 1000 / total) : 0;
}

// The text goes through "%s", so percent signs in it are copied as they are. Longer text is cut
// with the terminator kept, and null gives an empty string.
void CopyText(char* out, size_t outSize, const char* text) {
  if (outSize == 0) return;
  std::snprintf(out, outSize, "%s", text != nullptr ? text : "");
}

}  // namespace

// Starts from a zeroed set, so what can't be read stays 0: the play time and ratios without a
// scene, everything without a game.
void GatherRecordStats(RecordStats* s) {
  *s = RecordStats{};
  CGame* game = GetWindowGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene != nullptr) {
    scene->GetPlayTimeHMS(&s->hours, &s->minutes, &s->seconds);
    s->exploreRatio = GetMapExploreRatio(scene);
    s->collectRatio = GetCollectRatio(scene);
    s->flagBitRatio = scene->RatioOfFlagsWithBit21();
    s->markerRatio = GetGatherPointRatio(scene);
    s->materialLibRatio = GetMaterialCollectRatio(scene);
    s->monsterLibRatio = GetMonsterRecordRatio(scene);
    s->questClearRatio = scene->RatioOfFlagsEqual99();
  }
  if (game == nullptr) return;
  // Each comparison adds 1 or 0, so this counts the flags at 2 or more, 24 at most, and does not
  // sum their values.
  for (uint32_t f = kFlagBondsFirst; f <= kFlagBondsLast; ++f) s->bonds += DiaryFlag(static_cast<int32_t>(f)) >= 2;
  const auto word = [game](uint32_t id) { return game->flags.GetFlag(id); };
  s->mostMoney = word(kFlagMostMoney);
  s->distance = word(kFlagDistance);
  s->defeats = word(kFlagDefeats);
  s->flashGuards = word(kFlagFlashGuards);
  s->flashMoves = word(kFlagFlashMoves);
  s->aerialCombos = word(kFlagAerialCombos);
  s->skillFinishes = word(kFlagSkillFinishes);
  s->excellentKills = word(kFlagExcellentKills);
  // Entry b is read from flag 4950 + b and shown by record kind 26 + b, so flags, array and kinds
  // have to keep the same order.
  for (int32_t b = 0; b < kRecordBattleTimes; ++b)
    s->battleTimes[b] = static_cast<int32_t>(word(kFlagBattleTimes + static_cast<uint32_t>(b)));
  s->clearRecord = word(kFlagClearRecord);
}

void FormatRecordStats(const RecordStats& s, const RecordEntry& record, char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return;
  const char* format = record.format != nullptr ? record.format : "";
  // A per mille value is passed as whole percent and tenths: 308 gives 30 and 8. The record's
  // format has to take two integers.
  const auto ratio = [&](int32_t r) { StrFormat(out, outSize, format, r / 10, r % 10); };
  const auto count = [&](uint32_t v) { StrFormat(out, outSize, format, v); };
  const int32_t kind = record.kind;
  switch (kind) {
    case 0:
      StrFormat(out, outSize, format, s.hours, s.minutes, s.seconds);
      return;
    case 1: return ratio(s.exploreRatio);
    case 2: return ratio(s.collectRatio);
    case 3: return ratio(s.flagBitRatio);
    case 4: return ratio(s.markerRatio);
    // All shown categories. With a categoryCount of 0 the range is 0 to -1, the loop does not run
    // and the ratio is 0.
    case 5: return ratio(CategoryRatio(s, 0, s.categoryCount - 1));
    case 6: return ratio(CategoryRatio(s, 0, 0));
    case 7: return ratio(CategoryRatio(s, 1, 1));
    case 8: return ratio(CategoryRatio(s, 2, 7));
    case 9: return ratio(CategoryRatio(s, 8, 8));
    case 10: return ratio(CategoryRatio(s, 9, 9));
    case 11: return ratio(CategoryRatio(s, 10, 12));
    case 12: return ratio(CategoryRatio(s, 13, 13));
    case 13: return ratio(s.materialLibRatio);
    case 14: return ratio(s.monsterLibRatio);
    case 15: return ratio(s.questClearRatio);
    case 16:
      StrFormat(out, outSize, format, s.bonds, kBonds);
      return;
    case 17: return count(s.mostMoney);
    case 18: {
      // Rounds to the nearest 1000 units, then splits off two decimals: 123500 gives a = 1235, b =
      // 1240 / 10 = 124, passed as 1 and 24. A format that pads the second number to two digits
      // keeps 105 from reading as 1.5.
      const uint32_t a = s.distance / 100;
      const uint32_t b = (a + 5) / 10;
      StrFormat(out, outSize, format, b / 100, b % 100);
      return;
    }
    case 19: return count(s.defeats);
    case 20: return count(s.flashGuards);
    case 21: return count(s.flashMoves);
    case 22: return count(s.aerialCombos);
    case 23: return count(s.skillFinishes);
    case 24: return count(s.excellentKills);
    case 47:
      // The special value 99999999 shows through the format like any other.
      if (s.clearRecord == 0) return CopyText(out, outSize, GetText(kNoClearRecordText));
      return count(s.clearRecord);
    default:
      break;
  }
  // Kinds 26 to 46 map to battleTimes 0 to 20, the whole array. Widening this range without
  // raising kRecordBattleTimes would read past its end.
  if (kind >= 26 && kind <= 46) {
    const int32_t ticks = s.battleTimes[kind - 26];
    char time[32];
    FormatBattleTime(time, sizeof time, ticks <= 0 ? kNoBattleTime : ticks, 0, 0);
    StrFormat(out, outSize, format, static_cast<const char*>(time));
    return;
  }
  // Kinds without a value, such as 25, end here. The format is copied, not formatted, because
  // there are no arguments to go with it.
  CopyText(out, outSize, format);
}

// Gathers all statistics anew on each call, so the row builder uses FormatRecordStats with one
// shared set instead. Once the rows are built the pane's category arrays are null, and kinds 5 to
// 12 then come out as 0.
void FormatRecordValue(const CKrQuiRecordContents* contents, char* out, size_t outSize, const RecordEntry& record) {
  RecordStats stats;
  GatherRecordStats(&stats);
  if (contents != nullptr) {
    stats.totals = contents->categoryTotals;
    stats.obtained = contents->categoryObtained;
    stats.categoryArrays = contents->categoryArrays;
    stats.categoryCount = contents->categoryCount;
  }
  FormatRecordStats(stats, record, out, outSize);
}

// ---- the records pane -----------------------------------------------------------------------------

void FillRecordContents(CKrQuiRecordContents* contents, int32_t count, const RecordEntry* table, int32_t tableCount) {
  if (contents == nullptr) return;
  contents->rows = count;
  contents->shownIndex = 0;
  contents->scroll = contents->velocity = 0.0f;
  contents->ReleaseRows();
  // The pane has at least the 10 rows in view. Rows beyond the visible records get child slots but
  // no windows.
  contents->rows = std::max(CKrQuiStoryContents::kVisibleRows, count);
  CGame* game = GetWindowGame();
  const MenuLayout* layout = game != nullptr ? &game->menuLayout : nullptr;
  const WndInfo* info = layout != nullptr ? FindWndInfo(layout, "RECORDCONTENTSMODEL") : nullptr;
  if (info == nullptr || info->itemCount < 1) return;
  WindowParams params;
  RowBlockParams(info, &params);
  const int32_t parts = info->itemCount;
  // One flat child array, row after row: part p of row r sits at r * parts + p. With 20 parts,
  // part 3 of row 2 is child 43.
  contents->AllocChildren(contents->rows * parts);

  // Totals and obtained counts, one entry more than the inventory groups.
  const int32_t groups = std::max<int32_t>(0, static_cast<int32_t>(game->invTable.count)) + 1;
  // One block holds both arrays, totals first and obtained counts from index `groups` on. An
  // invTable.count of 13 gives 14 groups, 28 integers and obtained counts starting at 14. If the
  // allocation fails the pointers stay null and the category ratios show 0.
  auto* block = static_cast<int32_t*>(MemAllocBack(sizeof(int32_t) * 2u * static_cast<uint32_t>(groups), "tmp"));
  contents->categoryCount = 0;
  contents->obtainedItemCount = 0;
  if (block != nullptr) {
    std::fill(block, block + 2 * groups, 0);
    contents->categoryTotals = block;
    contents->categoryObtained = block + groups;
    contents->categoryArrays = groups;
    // The 1000 is the length of obtainedItems and has to match its declaration.
    if (game->gameMain != nullptr)
      game->gameMain->GetItemCollectionCount(block, block + groups, &contents->categoryCount, contents->obtainedItems,
                                             1000, &contents->obtainedItemCount);
  }

  // The statistics of this moment, gathered once for every row.
  RecordStats stats;
  // GatherRecordStats resets the whole set, so the category fields have to be filled in after it.
  GatherRecordStats(&stats);
  stats.totals = contents->categoryTotals;
  stats.obtained = contents->categoryObtained;
  stats.categoryArrays = contents->categoryArrays;
  stats.categoryCount = contents->categoryCount;
  int32_t at = 0;
  if (table == nullptr) tableCount = 0;
  // Each row takes the next record whose flag id is 0 or whose flag is set, so hidden records
  // leave no gap: if the second of three is hidden, row 1 shows the third. The test has to agree
  // with the count in CKrQuiRecordMenu::BindParts, or records are cut off or rows stay empty.
  for (int32_t r = 0; r < contents->rows; ++r) {
    while (at < tableCount && table[at].flag != 0 && DiaryFlag(table[at].flag) == 0) ++at;
    if (at >= tableCount) break;
    const RecordEntry& record = table[at++];
    for (int32_t p = 0; p < parts; ++p) {
      CKrQuiWindowBase* w = CreatePartWindow(layout, &info->items[p], game->text, &params);
      if (w == nullptr) continue;
      char text[kRecordTextChars + 1];
      if (std::strcmp(w->params.name, "MSG1") == 0) {
        CopyText(text, sizeof text, record.label);
        w->SetText(text);
        w->params.x = static_cast<float>(record.labelX);
      } else if (std::strcmp(w->params.name, "MSG2") == 0) {
        FormatRecordStats(stats, record, text, sizeof text);
        w->SetText(text);
        w->params.textAlign = 2;
        w->params.x = static_cast<float>(record.valueX);
        if (p == kPartsAtStandardSize[0] || p == kPartsAtStandardSize[1]) w->params.partValue = 1;
      }
      char name[kWindowNameChars + 16];
      // The row number is added after the comparisons above, which need the plain part name. MSG1
      // of row 3 becomes "MSG13".
      std::snprintf(name, sizeof name, "%s%d", w->params.name, r);
      SetName(&w->params, name);
      contents->SetChild(r * parts + p, w);
      // Adds to the part's own y from the layout, so the parts keep their places within the row;
      // row 2 lies 72 units lower.
      w->params.y += CKrQuiStoryContents::kRowHeight * static_cast<float>(r);
      w->BindParts();
      // Hidden at once, then shown without the immediate flag and set to alpha 0, so a new row
      // starts out transparent.
      w->Show(0, 1, 1);
      w->Show(1, 0, 1);
      w->SetAlpha(0.0f);
    }
  }
  // The pane must not keep pointers into the block freed below, since FormatRecordValue reads them
  // at any later call.
  contents->categoryTotals = contents->categoryObtained = nullptr;
  contents->categoryArrays = 0;
  if (block != nullptr) MemFree(block);
}

// The hidden case calls CKrQuiWindowBase directly, passing over the scrolling of
// CKrQuiStoryContents.
int32_t CKrQuiRecordContents::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                     float clipTop, float clipRight, float clipBottom, int32_t extra) {
  // A pane not yet faded in keeps still.
  if (alpha < kHiddenAlpha)
    return CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  return CKrQuiStoryContents::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
}

void CKrQuiRecordContents::ReadScrollInput(float lowest) {
  const TouchGesture* gesture = WindowGesture();
  if (!WindowPointerMode()) {
    // The first source that gives a speed wins: zoom axis, then the Up and Down actions, then the
    // left stick. Up is positive and Down negative.
    float speed = MenuZoomAxis();
    if (speed == 0.0f) {
      if (IsActionHeld("Up", 0)) {
        speed = kPadScrollSpeed;
      } else if (IsActionHeld("Down", 0)) {
        speed = -kPadScrollSpeed;
      } else {
        speed = -GetLeftStickY(0);
      }
    }
    // Also called with speed 0, so the velocity is set anew when the input is let go. With 10 rows
    // or fewer the pad does nothing.
    if (Scrolls()) SetScrollSpeed(speed, lowest);
  } else if (gesture != nullptr) {
    // A drag takes the place of the wheel while it lasts. If the pane has too few rows to scroll,
    // the wheel branch runs even during a drag.
    if (gesture->GetDragState() != 0 && Scrolls()) {
      PullScrollTowardsDrag(*gesture, [this](float x, float y) { return InsideTouchRect(x, y); }, &velocity);
    } else {
      // The wheel scrolls the records wherever the pointer is.
      MenuWheelScroll(&velocity);
    }
  }
}

// ---- the records page -----------------------------------------------------------------------------

void CKrQuiRecordMenu::BindParts() {
  // A missing part or one of another class gives null, which FillRecordContents accepts by doing
  // nothing.
  contents = dynamic_cast<CKrQuiRecordContents*>(FindByName("RCONTENTS", 0));
  CGame* game = GetWindowGame();
  if (game != nullptr) {
    table = game->diary.records;
    // A null table forces the count to 0, which keeps the loop below from reading through it.
    count = table != nullptr ? game->diary.recordCount : 0;
  }
  shownCount = 0;
  for (int32_t i = 0; i < count; ++i) shownCount += table[i].flag == 0 || DiaryFlag(table[i].flag) != 0;
  FillRecordContents(contents, shownCount, table, count);
}

// ---- the manual page ------------------------------------------------------------------------------

void CKrQuiManualMenu::BindParts() {
  list = dynamic_cast<CKrQuiDiaryListMenu*>(FindByName("MANUALLIST", 0));
  picture = dynamic_cast<CKrQuiAsyncLoadDraw*>(FindByName("MCONTENTS", 0));
  CGame* game = GetWindowGame();
  if (game != nullptr) {
    table = game->diary.manualEntries;
    count = table != nullptr ? game->diary.manualCount : 0;
  }
  std::vector<ListEntry> listed;
  for (int32_t i = 0; i < count; ++i) {
    // A page needs a flag value above 0. Flag id 0 gets no special treatment here, unlike in the
    // records, where it means shown from the start.
    if (DiaryFlag(table[i].flag) <= 0) continue;
    ListEntry entry;
    // The id is the index in the table, not the place in the list: with pages 0 and 2 unlocked the
    // second entry carries 2. Update hands the cursor's id to SelectManualPage, which indexes the
    // table with it.
    entry.id = i;
    entry.text = table[i].title;
    entry.group = 0;
    listed.push_back(entry);
  }
  if (list != nullptr && !listed.empty()) list->SetList(listed.data(), static_cast<int32_t>(listed.size()));
  SelectManualPage(0);
}

void CKrQuiManualMenu::SelectManualPage(int32_t index) {
  index = std::max(0, index);
  // Set before the early returns below, so that Update sees the page as handled and does not
  // select it again each time.
  currentPage = index;
  if (picture == nullptr) return;
  if ((picture->IsVisible() == 0 && picture->deleteMark != 0) || picture->pictureWanted == index) return;
  // An empty manual table shows an empty page.
  const char* name = index < count && table != nullptr ? table[index].picture : nullptr;
  if (name != nullptr && name[0] != '\0') {
    picture->pictureWanted = index;
    picture->SetPictureName(name);
  } else {
    // The index is clamped to 0 or more and so can't equal -1: the next selection gets past the
    // check for an unchanged page.
    picture->pictureWanted = -1;
    picture->SetPictureName("");
  }
  // Both texture ids go to -1 with the release, so neither goes on naming the old page's picture.
  ReleasePicture(picture->loadedTexture);
  picture->loadedTexture = -1;
  picture->shownTexture = -1;
}

int32_t CKrQuiManualMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                 float clipTop, float clipRight, float clipBottom, int32_t extra) {
  list = HeldPart(this, list);
  picture = HeldPart(this, picture);
  // Without a list the id is -1, which SelectManualPage turns into page 0.
  const int32_t id = list != nullptr ? list->GetCursorId() : -1;
  if (id != currentPage) SelectManualPage(id);
  return CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
}

// The pages find their parts by dynamic_cast, so RCONTENTS has to be made as CKrQuiRecordContents,
// number 69, or the records page gets no rows.
void RegisterDiaryRecordClasses() {
  RegisterMenuClass(66, &MakeMenuWindow<CKrQuiManualMenu>);
  RegisterMenuClass(68, &MakeMenuWindow<CKrQuiRecordMenu>);
  RegisterMenuClass(69, &MakeMenuWindow<CKrQuiRecordContents>);
}
