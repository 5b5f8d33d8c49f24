/*
 * Runs the camp's top menu and a character selector as two window classes, made through the menu
 * factory once RegisterCampClasses has run. The camp's Refresh disables or hides buttons by game
 * flags, items and the way the menu was opened; keys and pointer then both lead through Dispatch
 * to one handler per button. The handlers open other screens, use the map item or close the camp.
 * The selector holds the current party as member numbers and moves a position through them. The
 * globals at the top carry focus requests and the map's origin across windows.
 */
#include "menu/camp_menu.h"

#include <algorithm>
#include <cmath>

#include "actor/game_state.h"
#include "core/table/text_db.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/key_binding.h"
#include "menu/party_menu.h"
#include "shell/display.h"
#include "ui/diary_list.h"
#include "ui/menu_factory.h"
#include "ui/system_menu.h"
#include "ui/window_game.h"

// A request is cleared when Refresh grants it; until then it stays pending for a later Refresh.
int32_t CampFocusMemoryRequest = 0;
int32_t CampFocusMapRequest = 0;
int32_t MapOpenedFromCamp = 0;

namespace {

int32_t SavedDifficulty = 0;

// The state on which a button acts. Keys pass it directly, while the pointer passes on its own
// state, so other states only mark the button.
constexpr int32_t kDecide = 3;
constexpr int32_t kSoundDecide = 0;
constexpr int32_t kSoundBack = 1;
constexpr int32_t kSoundCursor = 2;
constexpr int32_t kLeaveQuestionText = 185;
constexpr int32_t kMapItem = 686;
constexpr int32_t kDiaryItem = 685;
constexpr float kColourReturnTicks = 30.0f;

enum CampFlag : uint32_t {
  kFlagRestricted = 412,
  kFlagFirstMember = 413,
  kFlagLastMember = 418,
  kFlagMemoryShown = 526,
  kFlagPartyLocked = 554,
  kFlagMemoryLocked = 555,
  kFlagDiaryLocked = 556,
  kFlagMapLocked = 557,
};

GameMain* Scene() {
  CGame* game = GetWindowGame();
  return game != nullptr ? game->gameMain : nullptr;
}

// Without a game every flag reads 0, so no lock applies and MEMORYBTN is hidden.
uint32_t Flag(uint32_t id) {
  const CGame* game = GetWindowGame();
  return game != nullptr ? game->flags.GetFlag(id) : 0;
}

// Stays visible but takes no input.
void Disable(CKrQuiWindowBase* owner, const char* name) {
  if (CKrQuiWindowBase* w = owner->FindByName(name, 0)) w->SetEnabled(0, 1, 1);
}
void Hide(CKrQuiWindowBase* owner, const char* name) {
  if (CKrQuiWindowBase* w = owner->FindByName(name, 0)) w->Show(0, 1, 1);
}

// Indexed by member number, the party order's word minus 1, and not by position in the party.
const char* const kMemberButtons[CKrQuiCampCharaSelect::kMembers] = {"VAROBTN",     "BRASKBTN",     "SIVELBTN",
                                                                      "GARNBTN",     "LUDMERRABTN",  "ONELLABTN"};

}  // namespace

void SetSavedDifficulty(int32_t level) { SavedDifficulty = level; }
int32_t GetSavedDifficulty() { return SavedDifficulty; }

// Gives -1 when no window was hit; the camp dispatches only results of 0 or more.
int32_t TouchedPartId(const CKrQuiWindowBase* hit, int32_t regionId, uint32_t value) {
  if (hit == nullptr) return -1;
  return ListRowPartHit(hit, regionId, value, hit->params.partId, 1);
}

// ---- the camp ----------------------------------------------------------------------

CKrQuiCampMenu::CKrQuiCampMenu() {
  if (GameMain* scene = Scene()) scene->RefreshPartyOrder();
}

// Does nothing unless both lists exist and the small one has the expected class. With the list at
// x 32 the visible width is 960 - 64 = 896: two members get 448 each, and from three on the share
// stays at a third, with the rest reached by scrolling.
void CKrQuiCampMenu::BindParts() {
  auto* mini = dynamic_cast<CKrQuiPartyMiniList*>(FindByName("PARTYMINILIST", 0));
  CKrQuiWindowBase* list = FindByName("PARTYLIST", 0);
  if (mini == nullptr || list == nullptr) return;
  const float x = list->params.x;
  mini->dragLeft = x;
  mini->dragTop = 32.0f;
  mini->dragRight = static_cast<float>(GetScreenWidth()) - x;
  mini->dragBottom = static_cast<float>(GetScreenHeight()) - 64.0f;
  mini->visibleWidth = 960.0f - 2.0f * x;
  // An empty party has no columns to share the width between.
  const int32_t shown = std::min(mini->count, 3);
  mini->memberWidth = shown > 0 ? mini->visibleWidth / static_cast<float>(shown) : 0.0f;
}

// Refresh only takes buttons away and enables none again, so the order of the tests does not
// matter. The members' state is stored before the party list is rebuilt.
void CKrQuiCampMenu::Refresh() {
  GameMain* scene = Scene();
  if (scene != nullptr) scene->StorePartyMemberState();
  if (auto* list = dynamic_cast<CKrQuiPartyList*>(FindByName("PARTYLIST", 0))) list->BuildPartyList(0, nullptr);

  if (Flag(kFlagRestricted) != 0) {
    for (const char* name : {"EQUIPBTN", "PARTYBTN", "DIARYBTN", "MEMORYBTN", "MAPBTN"}) Disable(this, name);
  }
  if (MenuOpenedByScript != 0) {
    for (const char* name : {"MEMORYBTN", "MAPBTN", "DIARYBTN", "ITEMBTN", "SYSTEMBTN"}) Disable(this, name);
  }
  // Counts the six member flags 413 to 418. With fewer than two set there is no order to change,
  // so the party button is disabled.
  int32_t members = 0;
  for (uint32_t f = kFlagFirstMember; f <= kFlagLastMember; ++f) members += Flag(f) != 0 ? 1 : 0;
  if (Flag(kFlagPartyLocked) != 0 || members < 2) Disable(this, "PARTYBTN");
  if (Flag(kFlagMemoryLocked) != 0) Disable(this, "MEMORYBTN");
  if (Flag(kFlagDiaryLocked) != 0) Disable(this, "DIARYBTN");
  if (Flag(kFlagMapLocked) != 0) Disable(this, "MAPBTN");

  // Without a scene the count is 0, which hides the map and diary buttons.
  const auto count = [scene](int32_t item) { return scene != nullptr ? scene->GetItemCount(item) : 0; };
  if (count(kMapItem) < 1) Hide(this, "MAPBTN");
  if (count(kDiaryItem) < 1) Hide(this, "DIARYBTN");
  if (Flag(kFlagMemoryShown) == 0) Hide(this, "MEMORYBTN");

  // The memory request goes first. With both pending, the map request waits for the next Refresh,
  // and a request whose button is not available yet stays set.
  if (CampFocusMemoryRequest != 0 && Flag(kFlagMemoryShown) != 0) {
    CampFocusMemoryRequest = 0;
    focus = FindByName("MEMORYBTN", 0);
  } else if (CampFocusMapRequest != 0 && Flag(kFlagMapLocked) == 0) {
    CampFocusMapRequest = 0;
    focus = FindByName("MAPBTN", 0);
  }
  CKrQuiWindowBase::Refresh();
}

int32_t CKrQuiCampMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                               float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Keys are read only outside pointer mode, and at most one of them acts per tick, Back before
  // Enter. Enter is not dispatched for the exit button, which leaves closing by key to Back.
  if (!WindowPointerMode() && CanAcceptInput()) {
    if (IsActionRepeat("Back", 0)) {
      OnExitBtn(kDecide);
    } else if (IsActionRepeat("Enter", 0) && focus != nullptr && focus->params.partId != kCampExit) {
      Dispatch(focus->params.partId, kDecide);
    }
  }
  auto* mini = dynamic_cast<CKrQuiPartyMiniList*>(FindByName("PARTYMINILIST", 0));
  CKrQuiWindowBase* list = FindByName("PARTYLIST", 0);
  // Ties the large list to the small one: a position of 120 there gives a scroll of -120 here.
  if (mini != nullptr && list != nullptr) list->params.scrollX = -mini->position;
  TickSelection(0);
  return result;
}

// Dispatches for any state, as the handlers decide themselves what to do with it. The hit window
// is returned even when it has no camp button part.
CKrQuiWindowBase* CKrQuiCampMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  if (IsVisible() == 0) return nullptr;
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  const int32_t part = TouchedPartId(hit, regionId, value);
  if (part >= 0) Dispatch(part, static_cast<int32_t>(state));
  return hit;
}

// True means that the part is a camp button, not that its handler did anything.
bool CKrQuiCampMenu::Dispatch(int32_t partId, int32_t state) {
  switch (partId) {
    case kCampExit: OnExitBtn(state); return true;
    case kCampEquip: OnEquipBtn(state); return true;
    case kCampSkill: OnSkillBtn(state); return true;
    case kCampParty: OnPartyBtn(state); return true;
    case kCampSystem: OnSystemBtn(state); return true;
    case kCampItem: OnItemBtn(state); return true;
    case kCampMap: OnMapBtn(state); return true;
    case kCampDiary: OnDiaryBtn(state); return true;
    case kCampMemory: OnMemoryBtn(state); return true;
    default: return false;
  }
}

CKrQuiWindowBase* CKrQuiCampMenu::MarkButton(const char* name) { return MarkMenuButton(this, name); }

void CKrQuiCampMenu::OpenScreen(const char* name, bool keepFrame) {
  PlayWindowSound(kSoundDecide);
  GameMain* scene = Scene();
  if (scene == nullptr) return;
  // keepFrame is passed for the screens after which the camp and its back image are to be shown
  // again. That happens after the opening, so a failed one changes nothing.
  CKrQuiWindowBase* opened = scene->OpenMenuWindow(name, 0.0f, 0.0f, 0, nullptr, 0);
  // A screen that did not open leaves the camp current as it was.
  if (opened == nullptr || !keepFrame) return;
  Show(1, 0, 0);
  if (CKrQuiWindowBase* back = FindByName("BACKIMAGE", 0)) back->Show(1, 0, 0);
}

// The order of the test matters, here and in the handlers below: marking comes first, so it
// happens in every state, and a null result stops the handler before anything opens.
void CKrQuiCampMenu::OnEquipBtn(int32_t state) {
  if (MarkButton("EQUIPBTN") != nullptr && state == kDecide) OpenScreen("EQUIPMENU", true);
}
void CKrQuiCampMenu::OnSkillBtn(int32_t state) {
  if (MarkButton("SKILLBTN") != nullptr && state == kDecide) OpenScreen("SKILLMENU", true);
}
void CKrQuiCampMenu::OnPartyBtn(int32_t state) {
  if (MarkButton("PARTYBTN") != nullptr && state == kDecide) OpenScreen("PARTYCHARAMENU", true);
}
void CKrQuiCampMenu::OnSystemBtn(int32_t state) {
  if (MarkButton("SYSTEMBTN") != nullptr && state == kDecide) OpenScreen("SYSTEMMENU", true);
}
void CKrQuiCampMenu::OnItemBtn(int32_t state) {
  if (MarkButton("ITEMBTN") != nullptr && state == kDecide) OpenScreen("ITEMMENUTOP", false);
}
void CKrQuiCampMenu::OnDiaryBtn(int32_t state) {
  if (MarkButton("DIARYBTN") != nullptr && state == kDecide) OpenScreen("DIARYTOPMENU", false);
}

void CKrQuiCampMenu::OnMemoryBtn(int32_t state) {
  if (MarkButton("MEMORYBTN") == nullptr || state != kDecide) return;
  // Unlike the other screens, this one replaces the camp, which is asked to close before the scene
  // is even looked up.
  RequestClose();
  PlayWindowSound(kSoundDecide);
  GameMain* scene = Scene();
  if (scene == nullptr) return;
  scene->OpenMenuWindow("MEMORYMENU", 0.0f, 0.0f, 1, nullptr, 0);
  // Kept in a global so that GetSavedDifficulty can still give it after this window has closed.
  SetSavedDifficulty(scene->GetDifficulty());
}

void CKrQuiCampMenu::OnMapBtn(int32_t state) {
  if (MarkButton("MAPBTN") == nullptr || state != kDecide) return;
  // The camp is hidden and not closed. The mark is set before the item is used, so code run by the
  // item can already see where the map was opened from.
  Show(0, 0, 1);
  MapOpenedFromCamp = 1;
  PlayWindowSound(kSoundDecide);
  if (GameMain* scene = Scene()) UseItem(*scene, kMapItem, nullptr);
}

void CKrQuiCampMenu::OnExitBtn(int32_t state) {
  if (MarkButton("EXITBTN") == nullptr || state != kDecide) return;
  PlayWindowSound(kSoundBack);
  GameMain* scene = Scene();
  if (scene != nullptr) {
    GameMain::ColourReturn& r = scene->colourReturn;
    // Starts the colour fade from whole values within 0..255: 12.9 becomes 12 and 260.7 becomes
    // 255.
    for (int32_t c = 0; c < 3; ++c) r.start[c] = std::clamp(std::trunc(r.colour[c]), 0.0f, 255.0f);
    r.step = 0.0f;
    r.on = 1;
    r.length = kColourReturnTicks;
    // The question is asked only when a script opened the menu. A result of 0 returns before
    // RequestClose, so the camp stays open; without a scene it closes unasked.
    if (MenuOpenedByScript != 0 &&
        scene->ShowSystemDialog(GetText(kLeaveQuestionText), nullptr, nullptr, 1, 1, 7, 0, 0, 10, 0, 0, 0) == 0)
      return;
  }
  RequestClose();
}

// ---- the character selector ----------------------------------------------------------------

CKrQuiCampCharaSelect::CKrQuiCampCharaSelect() {
  scene = Scene();
  if (scene == nullptr) return;
  // The order holds member numbers plus 1, with 0 for an empty place. Words 3, 0, 1 give the
  // members 2, 0 and a count of 2, so positions have no gaps. The bound keeps a long order inside
  // the array.
  for (int32_t word : scene->PartyOrder) {
    if (word > 0 && count < kMembers) members[count++] = word - 1;
  }
}

void CKrQuiCampCharaSelect::BindParts() {
  // A button the layout lacks stays null here, so each later use tests it.
  for (int32_t i = 0; i < kMembers; ++i) buttons[i] = FindByName(kMemberButtons[i], 0);
}

void CKrQuiCampCharaSelect::Refresh() {
  for (int32_t m = 0; m < kMembers; ++m) {
    if (buttons[m] == nullptr) continue;
    // Hides the buttons of members who are not in the party; buttons are indexed by member number,
    // so the search goes by number.
    if (std::find(members, members + count, m) == members + count) buttons[m]->Show(0, 1, 1);
  }
  if (count < 2) {
    Hide(this, "LBTN");
    Hide(this, "RBTN");
  }
  // Places buttons 82 apart in party order, with the left arrow 8 before the first. Three members
  // give the arrow 246 and the buttons 254, 336 and 418; the last one stands at 418 for any count,
  // so a larger party grows to the left.
  if (CKrQuiWindowBase* left = FindByName("LBTN", 0)) left->params.x = static_cast<float>(492 - 82 * count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t m = members[i];
    if (m >= 0 && m < kMembers && buttons[m] != nullptr)
      buttons[m]->params.x = static_cast<float>(500 - 82 * count + 82 * i);
  }
  CKrQuiWindowBase::Refresh();
}

int32_t CKrQuiCampCharaSelect::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                      float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  const int32_t m = Selected();
  // Applied on each update after the base class has run. The test skips a number outside the
  // member range or without a button.
  if (m >= 0 && m < kMembers && buttons[m] != nullptr) buttons[m]->SetFocused(1, 0);
  TickSelection(0);
  return result;
}

CKrQuiWindowBase* CKrQuiCampCharaSelect::OnPointer(int32_t regionId, int32_t event, uint32_t state,
                                                   uint32_t value) {
  if (IsVisible() == 0) return nullptr;
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  const int32_t part = TouchedPartId(hit, regionId, value);
  if (part < kFirstButtonPart || part >= kFirstButtonPart + kMembers) return hit;
  // Turns the button's member number into a position: with the members 2, 0, the button of member
  // 0 selects position 1. Any pointer state selects, not just the deciding one.
  const int32_t* at = std::find(members, members + count, part - kFirstButtonPart);
  if (at != members + count) Select(static_cast<int32_t>(at - members));
  return hit;
}

void CKrQuiCampCharaSelect::Select(int32_t newPosition) {
  // Choosing the current position again is silent, so repeated pointer events play the sound once.
  if (newPosition == position) return;
  position = newPosition;
  PlayWindowSound(kSoundCursor);
}

void CKrQuiCampCharaSelect::SelectNext() {
  // Wraps from the last position to 0. An empty party is skipped; with one member the wrap lands
  // on the same position and Select does nothing.
  if (count > 0) Select(position + 1 >= count ? 0 : position + 1);
}

void CKrQuiCampCharaSelect::SelectPrev() {
  // Wraps from 0 to the last position, with three members to 2. The count test matters here, as an
  // empty party would otherwise select -1.
  if (count > 0) Select(position - 1 < 0 ? count - 1 : position - 1);
}

// Also registers the party classes, so a caller needs this one call for both groups.
void RegisterCampClasses() {
  RegisterMenuClass(5, &MakeMenuClass<CKrQuiCampMenu>);
  RegisterMenuClass(18, &MakeMenuClass<CKrQuiCampCharaSelect>);
  RegisterPartyClasses();
}
