/*
 * Lists the quests offered on the current board and takes one as soon as the cursor rests on it.
 * BindParts filters the quest table into the list, using table indices as row ids; Update watches
 * the cursor's id and passes each change to SelectBoardQuest, which sets the quest's flag, adds
 * its map marker and fills the contents. Progress is kept in the game flags. Exit presses from
 * keys or pointer are stored and handled in Update.
 */
#include "menu/quest_board.h"

#include <algorithm>
#include <vector>

#include "field/map_explore.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/key_binding.h"
#include "menu/diary_menu.h"
#include "menu/diary_tables.h"
#include "menu/menu_parts.h"
#include "ui/diary_list.h"
#include "ui/menu_factory.h"
#include "ui/window_game.h"

namespace {

constexpr int32_t kDecide = 3;
constexpr int32_t kExitPart = 1;
constexpr int32_t kSoundBack = 1;
// A quest's flag holds its progress: 0 is not yet taken, and these three values follow.
constexpr int32_t kQuestDone = 99;
constexpr int32_t kQuestTaken = 1;
constexpr int32_t kQuestFailed = 3;

// An id outside the flag table is ignored, so a quest without a valid flag writes nothing.
void SetFlag(CGame* game, int32_t id, uint32_t value) {
  if (game != nullptr && id >= 0 && static_cast<uint32_t>(id) < kGameFlagCount) game->flags.words[id] = value;
}

// Differs from the three-argument helper in menu_parts.h: this one takes a bool and does not ask
// for an immediate change.
void ShowPart(CKrQuiWindowBase* window, bool on) {
  if (window != nullptr) window->Show(on ? 1 : 0, 0, 1);
}

// An openFlag of 0 and a requiredFlag of 0 or less mean no condition. The required flag must reach
// 99, so a quest that is merely taken (1) or failed (3) does not open the next.
bool Offered(const QuestEntry& quest) {
  const GameMain* scene = GetGameMain();
  return scene != nullptr && quest.group == scene->QuestBoardNumber && (quest.openFlag == 0 || DiaryFlag(quest.openFlag) != 0) &&
         (quest.requiredFlag <= 0 || DiaryFlag(quest.requiredFlag) >= kQuestDone);
}

}  // namespace

// The board number is cleared on closing, so it does not outlast the menu.
CKrQuiBoardMenu::~CKrQuiBoardMenu() {
  if (GameMain* scene = GetGameMain()) scene->QuestBoardNumber = 0;
}

void CKrQuiBoardMenu::BindParts() {
  FindParts("BOARDLIST", "BCONTENTS");
  CGame* game = GetWindowGame();
  if (game == nullptr) return;
  table = game->diary.quests;
  count = table != nullptr ? game->diary.questCount : 0;
  std::vector<ListEntry> listed;
  for (int32_t q = 0; q < count; ++q) {
    const QuestEntry& quest = table[q];
    if (!Offered(quest)) continue;
    // Done before the mark is worked out, so a quest that has just failed is not marked as
    // untaken.
    if (quest.failFlag > 0 && DiaryFlag(quest.failFlag) != 0) SetFlag(game, quest.flag, kQuestFailed);
    ListEntry entry;
    // The table index and not the row number: if only quests 2 and 5 are offered, the rows carry 2
    // and 5, which SelectBoardQuest can use directly.
    entry.id = q;
    entry.text = quest.name;
    entry.flag = quest.flag;
    entry.mark = DiaryFlag(quest.flag) == 0 ? 1 : 0;
    listed.push_back(entry);
  }
  if (list != nullptr && !listed.empty()) list->SetList(listed.data(), static_cast<int32_t>(listed.size()));
}

void CKrQuiBoardMenu::SelectBoardQuest(int32_t index) {
  CGame* game = GetWindowGame();
  const DiaryTables* tables = game != nullptr ? &game->diary : nullptr;
  // No valid row, as with an empty list: the marks, title and contents are cleared.
  if (index < 0 || tables == nullptr || index >= count) {
    ShowPart(completedMark, false);
    ShowPart(failedMark, false);
    ShowPart(scrollMessage, false);
    currentQuest = -1;
    if (title != nullptr) title->SetText("");
    if (tables != nullptr) FillQuestContents(contents, -1, *tables);
    return;
  }
  const QuestEntry& quest = table[index];
  // Taking happens once: the flag is nonzero afterwards, so coming back to the row adds no second
  // marker. The marker also needs a kind and a position that converts to the map.
  if (DiaryFlag(quest.flag) == 0) {
    SetFlag(game, quest.flag, kQuestTaken);
    int32_t px = 0;
    int32_t py = 0;
    GameMain* scene = game->gameMain;
    if (quest.markerKind != 0 && scene != nullptr && WorldToMapPos(quest.markerX, quest.markerZ, &px, &py, 1) != 0) {
      scene->AddMapMarker(quest.markerKind, static_cast<uint32_t>(quest.markerValue), quest.markerSubId, px, py,
                          static_cast<float>(static_cast<int32_t>(quest.markerArg1)),
                          static_cast<float>(static_cast<int32_t>(quest.markerArg2)),
                          static_cast<uint32_t>(quest.markerArg3), 1);
    }
  }
  currentQuest = index;
  if (title != nullptr) title->SetText(quest.title != nullptr ? quest.title : "");
  FillQuestContents(contents, index, *tables);
  ShowMarks(quest);
}

int32_t CKrQuiBoardMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  HoldParts();
  const int32_t id = list != nullptr ? list->GetCursorId() : -1;
  // Acts only when the cursor has moved to another quest, so the contents are not refilled every
  // frame.
  if (id != currentQuest) SelectBoardQuest(id);
  if (!WindowPointerMode() && CanAcceptInput() && IsActionTrigger("Back", 0)) {
    pressState = kExitPart;
    pressKind = kDecide;
  }
  if (pressState == kExitPart) {
    CKrQuiWindowBase* exit = FindByName("EXITBTN", 0);
    if (exit != nullptr && exit->CanAcceptInput()) exit->SetFocused(1, 0);
    if (pressKind == kDecide) {
      PlayWindowSound(kSoundBack);
      RequestClose();
    }
  }
  // A press lasts for one Update, whether it closed the board or only lit the button.
  pressState = -1;
  pressKind = 0;
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  TickSelection(1);
  return result;
}

void CKrQuiBoardMenu::Show(int32_t on, int32_t immediate, int32_t recursive) {
  CKrQuiWindowBase::Show(on, immediate, recursive);
  // Selects again after the base call, which may have shown the marks along with the other
  // children.
  if (on != 0) SelectBoardQuest(currentQuest);
}

CKrQuiWindowBase* CKrQuiBoardMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  if (!CanAcceptInput()) return nullptr;
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  // Only the exit button is caught here; the list rows act through the cursor id that Update
  // reads.
  if (hit != nullptr && ListRowPartHit(hit, regionId, value, kExitPart, 1) >= 0) {
    pressState = kExitPart;
    pressKind = static_cast<int32_t>(state);
  }
  return hit;
}

void RegisterQuestBoardClasses() { RegisterMenuClass(82, &MakeMenuWindow<CKrQuiBoardMenu>); }
