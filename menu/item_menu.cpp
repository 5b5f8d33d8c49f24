/*
 * Runs the item menu as a top window that switches between pages, with the use page and the magic
 * page as windows of their own. Touches and keys take one path: OnPointer or the key tests in
 * Update store a pending part, code and window, Update acts on them, and an Update that runs to
 * its end clears them. Page, last item and magic cursor are written to the game scene as they
 * change, so a reopened menu starts where it was left. BindParts has to run first, since it hands
 * the top menu's caption and tab strip to the pages.
 */
#include "menu/item_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actor/game_state.h"
#include "core/memory/mem_alloc.h"
#include "core/table/item_table.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/texture/tex_mgr.h"
#include "input/key_binding.h"
#include "menu/chara_status.h"
#include "menu/inventory_menu.h"
#include "menu/item_list.h"
#include "menu/menu_parts.h"
#include "render/hud_icons.h"
#include "render/text_renderer.h"
#include "shell/global.h"
#include "ui/diary_list.h"
#include "ui/menu_factory.h"
#include "ui/menu_widgets.h"
#include "ui/window_game.h"

// Refresh of the top menu reads this word, so a change made while the menu is open counts from the
// next Refresh.
int32_t InventoryLockWord = 0;

namespace {

// The pointer state that counts as a decision. Key presses store the same code, so that one branch
// serves both kinds of input.
constexpr int32_t kDecide = 3;
constexpr int32_t kExitPart = 1;
constexpr int32_t kSoundDecide = 0;
constexpr int32_t kSoundBack = 1;
constexpr int32_t kSoundMagicItem = 13;
constexpr int32_t kMagicGroupAttr = 45;
// Records of this kind fill the slots of the magic page; UsableKind leaves the kind out, so they
// do not appear on the use page.
constexpr uint8_t kKeyItemKind = 127;
constexpr uint32_t kGrey = 0xFF7F7F7Fu;

bool InputLocked() { return (WindowGameState() & kWindowStateInputLock) != 0; }

// The kinds the use page lists: the ones that are used up or run an event.
bool UsableKind(uint8_t kind) {
  // The kinds 125, 127, 128 and 133 lie inside the span but are not listed.
  return kind == 124 || kind == 126 || (kind >= 129 && kind <= 132) || kind == 134;
}

void ShowCaptionItem(CKrQuiItemCaption* caption, int32_t item) {
  if (caption == nullptr) return;
  caption->mode = CKrQuiItemCaption::kModeItem;
  caption->itemId = item;
}

void ClearCaption(CKrQuiItemCaption* caption) {
  if (caption != nullptr) caption->mode = CKrQuiItemCaption::kModeNone;
}

// The group of a magic item: its attribute 45; -1 without one.
int32_t MagicGroup(const GameMain& scene, int32_t id) {
  // A missing record and a missing attribute both give -1. Callers test for a group of 0 or more
  // before comparing, otherwise two items without a group would count as one group.
  const ItemRecord* record = scene.GetItemRecord(id);
  if (record == nullptr) return -1;
  int32_t value = -1;
  return scene.GetItemAttr(record->id, kMagicGroupAttr, &value) != 0 ? value : -1;
}

// The base hit test; while the window takes input, a hit that counts as a
// decision of the touch (on a part id in first .. first + count - 1, any
// part id for a count of 0) becomes the pending input.
CKrQuiWindowBase* TakeHit(CKrQuiWindowBase* self, int32_t regionId, int32_t event, uint32_t state, uint32_t value,
                          int32_t first, int32_t count, int32_t* part, int32_t* code, CKrQuiWindowBase** pending) {
  // Read before the hit test, so the answer is the window's state at the moment the touch arrived.
  const bool takes = self->CanAcceptInput();
  // The qualified call skips virtual dispatch. A plain self->OnPointer would land in the override
  // that called this function and recurse without end.
  CKrQuiWindowBase* hit = self->CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  if (!takes || hit == nullptr) return hit;
  const bool any = count == 0;
  // For a count of 0 the range is the hit's own part id with a length of 1, so the part id cannot
  // rule the hit out. The hit is returned in either case; only the pending input depends on this
  // test.
  if (ListRowPartHit(hit, regionId, value, any ? hit->params.partId : first, any ? 1 : count) < 0) return hit;
  *part = hit->params.partId;
  *code = static_cast<int32_t>(state);
  *pending = hit;
  return hit;
}

const ItemSortEntry* SortedKind(const GameMain& scene, int32_t position, uint8_t* kind) {
  // Gives null for a position without an entry and for an entry without a record, and writes kind
  // only on success. Callers therefore need one null test before using either.
  const ItemSortEntry* e = scene.GetItemSortEntry(position);
  if (e == nullptr || e->record == nullptr) return nullptr;
  *kind = e->record->kind;
  return e;
}

}  // namespace

// ---- the top menu ------------------------------------------------------------------------

void CKrQuiItemMenuTop::BindParts() {
  tab = BindPart<CKrQuiTab>(this, "TAB");
  usePage = BindPart<CKrQuiUseItemMenu>(this, "USEITEM");
  magicPage = BindPart<CKrQuiMagicItemMenu>(this, "MAGICITEM");
  inventoryPage = FindByName("INVENTORY", 0);
  caption = BindPart<CKrQuiItemCaption>(this, "ITEMCAPTION");
  exit1 = FindByName("EXITBTN1", 0);
  exit2 = FindByName("EXITBTN2", 0);
  if (usePage != nullptr) {
    // The use page needs the strip itself, because it switches the tabs off while a member is
    // being chosen.
    usePage->caption = caption;
    usePage->tab = tab;
  }
  if (magicPage != nullptr) magicPage->caption = caption;
  if (inventoryPage != nullptr) {
    // The grid is a part inside the inventory page, so it is looked up from there and not from the
    // top menu.
    if (auto* grid = BindPart<CKrQuiInventoryMenu>(inventoryPage, "INVENTORYCONT")) grid->caption = caption;
  }
}

void CKrQuiItemMenuTop::Refresh() {
  CKrQuiWindowBase::Refresh();
  GameMain* scene = MenuGameMain();
  int32_t remembered = scene != nullptr ? scene->itemMenuOrigin : kItemPageUse;
  // A page word from outside the three pages opens the use page.
  if (remembered < kItemPageUse || remembered > kItemPageInventory) remembered = kItemPageUse;
  if (InventoryLockWord != 0) {
    if (tab != nullptr) {
      tab->keepDisabledTabs = 1;
      tab->WindowTabEnable(kItemPageInventory, 0);
    }
    // The fallback comes before the tab is selected, so the strip and the page both open on the
    // use page when the locked inventory was the remembered one.
    if (remembered == kItemPageInventory) remembered = kItemPageUse;
  }
  // Strip and page get the same id. Update compares the two each tick and would switch the page to
  // whatever the strip holds.
  if (tab != nullptr) tab->WindowTabSelect(remembered);
  SelectPage(remembered);
}

// Hides the three pages before showing one, so two are never visible together. The id is
// normalised on the way: 999, for example, shows the use page and is stored as 156, which keeps
// page and itemMenuOrigin within the known ids.
void CKrQuiItemMenuTop::SelectPage(int32_t id) {
  if (id == -1) id = kItemPageUse;
  ShowPart(usePage, 0, 0);
  ShowPart(magicPage, 0, 0);
  ShowPart(inventoryPage, 0, 0);
  if (id == kItemPageMagic) {
    ShowPart(magicPage, 1, 0);
  } else if (id == kItemPageInventory) {
    ShowPart(inventoryPage, 1, 0);
  } else {
    ShowPart(usePage, 1, 0);
    id = kItemPageUse;
  }
  page = id;
  if (GameMain* scene = MenuGameMain()) scene->itemMenuOrigin = id;
}

int32_t CKrQuiItemMenuTop::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                  float clipTop, float clipRight, float clipBottom, int32_t extra) {
  // Taken before the base Update, so the test below sees the state the tick began with.
  const bool wasPending = drawPending != 0;
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  if (wasPending) return result;
  // Sampled once, so that the choice of exit button and the action taken for it agree within the
  // tick. While a member is being chosen, the exit leads back to the item list; otherwise it
  // closes the menu.
  const bool choosingMember = usePage != nullptr && usePage->step == 1;
  if (!InputLocked()) {
    if (!WindowPointerMode() && CanAcceptInput()) {
      if (IsActionRepeat("Back", 0)) {
        // Back is turned into a press on the exit button that is showing, and then follows the
        // same branch as a touch on it.
        pendingPart = kExitPart;
        pendingCode = kDecide;
        pendingHit = choosingMember ? exit2 : exit1;
      } else if (tab != nullptr && tab->CanAcceptInput()) {
        if (IsActionRepeat("PageR", 0)) {
          // The keys move only the strip. The page follows further down, where the strip's current
          // id is compared with the page, and a touched tab is picked up there too.
          tab->WindowTabNext();
        } else if (IsActionRepeat("PageL", 0)) {
          tab->WindowTabPrev();
        }
      }
    }
    if (pendingPart == kExitPart) {
      if (pendingHit != nullptr && pendingHit->CanAcceptInput()) pendingHit->SetFocused(1, 0);
      // A press with another code only moves the focus to the button.
      if (pendingCode == kDecide) {
        PlayWindowSound(kSoundBack);
        if (choosingMember) {
          usePage->SetStep(0);
        } else {
          RequestClose();
        }
      }
    } else if (tab != nullptr && tab->tabCount > 0) {
      const int32_t current = tab->tabIds[tab->currentTab];
      if (current != page) SelectPage(current);
    }
  }
  // A closing menu's buttons fade out with it: shown again, the pool would
  // draw them over the screen that comes back.
  if (deleteMark == 0) {
    // Read again, because SetStep(0) above may have changed the step. After Back during the member
    // choice, choosingMember is still true but this is false, so exit1 replaces exit2 in the same
    // tick.
    const bool member = usePage != nullptr && usePage->step == 1;
    ShowPart(exit1, member ? 0 : 1, 0);
    ShowPart(exit2, member ? 1 : 0, 0);
  }
  // A press lives for one tick. It is dropped here even when the input lock kept it from being
  // used.
  pendingPart = -1;
  pendingCode = 0;
  pendingHit = nullptr;
  TickSelection(1);
  return result;
}

CKrQuiWindowBase* CKrQuiItemMenuTop::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  return TakeHit(this, regionId, event, state, value, 0, 0, &pendingPart, &pendingCode, &pendingHit);
}

// ---- the use page ------------------------------------------------------------------------

void CKrQuiUseItemMenu::BindParts() {
  itemList = BindPart<CKrQuiItemListMenu>(this, "ITEMLIST");
  charaList = FindByName("CHARALIST", 0);
  itemButton = BindPart<CKrQuiItemListBtn>(this, "ITEMBTN");
  helpBelt = FindByName("HELPBELT", 0);
  targetMember = -1;
}

// PartyOrder holds the character index plus 1, with 0 for an empty place: an entry of 3 gives
// character 2, and 0 gives -1. Places outside 0..5 give -1 as well.
int32_t CKrQuiUseItemMenu::MemberAt(const GameMain* scene, int32_t place) {
  if (scene == nullptr || place < 0 || place >= kUseMembers) return -1;
  return scene->PartyOrder[place] - 1;
}

// Each showing starts the page afresh on the item list. Hiding it touches no state of its own.
void CKrQuiUseItemMenu::Show(int32_t on, int32_t immediate, int32_t recursive) {
  CKrQuiWindowBase::Show(on, immediate, recursive);
  if (on == 0) return;
  ShowPart(charaList, 0, 0);
  ShowPart(itemList, 0, 0);
  ShowPart(itemButton, 0, 0);
  if (helpBelt != nullptr) helpBelt->Show(0, 0, 0);
  const GameMain* scene = MenuGameMain();
  currentItem = scene != nullptr ? scene->itemMenuLastItem : -1;
  // Update acts only on steps 0 and 1, so -1 keeps it idle until the list has been set up.
  step = -1;
  ReturnToList();
  step = 0;
}

void CKrQuiUseItemMenu::ReturnToList() {
  GameMain* scene = MenuGameMain();
  // The member under the focus is kept before the panels are switched off, so the next member
  // choice can start on the same character. An empty place counts as character 0, and without a
  // focus there is no target.
  if (charaList == nullptr || charaList->focus == nullptr) {
    targetMember = -1;
  } else {
    const int32_t place = charaList->focus->params.partId - kUseMemberFirstPart;
    const int32_t member = MemberAt(scene, place);
    targetMember = member >= 0 ? member : 0;
  }
  if (itemList != nullptr) {
    // One slot for each catalogue position, and the loop adds at most one id per position, so
    // count cannot pass the end. The buffer lives only until the MemFree below. If the allocation
    // fails, the list is set empty.
    auto* ids = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * kCatalogueItemCount, "tmplist"));
    int32_t count = 0;
    if (ids != nullptr && scene != nullptr) {
      for (int32_t pos = 0; pos < kCatalogueItemCount; ++pos) {
        uint8_t kind = 0;
        const ItemSortEntry* e = SortedKind(*scene, pos, &kind);
        // Ids keep the catalogue's sort order. Items with a count of 0 are left out, so one that
        // was just used up vanishes when SetStep(0) rebuilds the list.
        if (e != nullptr && UsableKind(kind) && scene->GetItemCount(e->id) > 0) ids[count++] = e->id;
      }
    }
    itemList->SetList(ids, nullptr, count, nullptr, 0);
    if (ids != nullptr) MemFree(ids);
    itemList->SetCursorToItem(scene != nullptr ? scene->itemMenuLastItem : -1, 1);
  }
  if (charaList != nullptr) {
    charaList->Show(1, 0, 1);
    // The member panels stay visible beside the list but take no part in input until SetStep(1)
    // switches them on.
    charaList->SetActive(0, 0, 1);
    charaList->SetEnabled(0, 0, 1);
  }
  if (itemList != nullptr) {
    itemList->Show(1, 0, 1);
    itemList->SetActive(1, 0, 1);
  }
  if (tab != nullptr) tab->SetActive(1, 0, 1);
  ShowPart(itemButton, 0, 0);
}

// Step 1 swaps the list for a button showing the decided item and switches input from the list and
// tabs to the member panels. Step 0 undoes this through ReturnToList. Other values are only
// stored.
void CKrQuiUseItemMenu::SetStep(int32_t value) {
  if (value == 0) {
    ReturnToList();
    step = 0;
    return;
  }
  if (value != 1) {
    step = value;
    return;
  }
  GameMain* scene = MenuGameMain();
  const int32_t item = itemList != nullptr ? itemList->decidedId : currentItem;
  if (itemButton != nullptr) {
    itemButton->SetItem(item, 0, 0, 0);
    itemButton->SetState(0);
    itemButton->Show(1, 0, 1);
  }
  ShowPart(itemList, 0, 0);
  if (charaList != nullptr) {
    charaList->SetActive(1, 0, 1);
    // Each member panel tells whether its member can use the item now.
    for (int32_t place = 0; place < kUseMembers; ++place) {
      auto* panel = dynamic_cast<CKrQuiCharaStatus*>(charaList->FindById(kUseMemberFirstPart + place));
      // Panels follow the places of the party list, so each is given the character standing there
      // now; an empty place is left as it is.
      const int32_t member = MemberAt(scene, place);
      if (panel == nullptr || member < 0) continue;
      panel->member = member;
      panel->SetCompare(item, 8, 0);
    }
    charaList->SetEnabled(1, 0, 1);
  }
  if (tab != nullptr) tab->SetActive(0, 0, 1);
  if (targetMember >= 0 && charaList != nullptr) {
    // Finds the place where the remembered character stands now. With PartyOrder starting 3, 1 and
    // a target of 0, place 1 matches and part 113 gets the focus. A character no longer in the
    // list leaves the focus on place 0.
    int32_t place = 0;
    for (int32_t p = 0; p < kUseMembers; ++p) {
      if (MemberAt(scene, p) == targetMember) {
        place = p;
        break;
      }
    }
    if (CKrQuiWindowBase* w = charaList->FindById(kUseMemberFirstPart + place)) {
      charaList->focus = w;
      w->SetFocused(1, 0);
    }
  }
  step = 1;
  // A press left over from the list step must not count as the choice of a member.
  pendingPart = -1;
  pendingCode = 0;
  pendingHit = nullptr;
}

int32_t CKrQuiUseItemMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                  float clipTop, float clipRight, float clipBottom, int32_t extra) {
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  if (deleteMark != 0) return result;
  GameMain* scene = MenuGameMain();
  if (step == 0) {
    if (!InputLocked() && itemList != nullptr) {
      int32_t item = itemList->GetCursorItem();
      if (item != currentItem) {
        // Without a focused row there is no current item; the remembered one is left alone so the
        // cursor can return to it.
        if (itemList->focus == nullptr || itemList->focus->GetFocusCount() == 0) {
          item = -1;
        } else if (scene != nullptr) {
          scene->itemMenuLastItem = item;
        }
        currentItem = item;
        ShowCaptionItem(caption, item);
      }
      if (itemList->decidedId >= 0) {
        PlayWindowSound(kSoundDecide);
        SetStep(1);
      }
    }
  } else if (step == 1) {
    if (!WindowPointerMode()) {
      if (CanAcceptInput() && IsActionRepeat("Enter", 0) && charaList != nullptr && charaList->focus != nullptr) {
        // From here pendingPart carries 112 plus the character index, not the window's part id.
        // With 4 in PartyOrder[1], part 113 is place 1 and character 3, so 115 is stored. An empty
        // place gives 111, which fails the range test below.
        const int32_t member = MemberAt(scene, charaList->focus->params.partId - kUseMemberFirstPart);
        pendingPart = kUseMemberFirstPart + member;
        pendingCode = kDecide;
        pendingHit = charaList->focus;
      }
    } else if (pendingCode == kDecide && pendingPart >= kUseMemberFirstPart &&
               pendingPart < kUseMemberFirstPart + kUseMembers) {
      // The touch path stores the touched window's part id, so it needs the same change from place
      // to character as the key path.
      pendingPart = kUseMemberFirstPart + MemberAt(scene, pendingPart - kUseMemberFirstPart);
    }
    const int32_t member = pendingPart - kUseMemberFirstPart;
    if (member >= 0 && member < kUseMembers && pendingCode == kDecide) {
      PlayWindowSound(kSoundDecide);
      if (scene != nullptr && scene->game != nullptr) {
        CGame& game = *scene->game;
        UseItem(*scene, currentItem, game.partyChars.entries[member].character);
        // The requests are run straight after the item is used, before the list is built again.
        scene->scriptRequests.RunScriptRequests(game.EventStateBits);
      }
      SetStep(0);
    }
  }
  pendingPart = -1;
  pendingCode = 0;
  pendingHit = nullptr;
  return result;
}

CKrQuiWindowBase* CKrQuiUseItemMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  return TakeHit(this, regionId, event, state, value, 0, 0, &pendingPart, &pendingCode, &pendingHit);
}

// ---- the magic items -----------------------------------------------------------------------

void CKrQuiMagicItemMenu::BindParts() {
  char name[16];
  for (int32_t i = 0; i < kMagicButtons; ++i) {
    // The part names count from 1, the array from 0: MIBTN1 is buttons[0].
    std::snprintf(name, sizeof name, "MIBTN%d", i + 1);
    buttons[i] = BindPart<CKrQuiMagicItemBtnMenu>(this, name);
  }
}

// Walks the catalogue in sort order and gives a slot to each item of the magic kind until eight
// are filled. An item not yet seen still takes its slot, but with id -1 and disabled, so the
// others do not move up.
void CKrQuiMagicItemMenu::Refresh() {
  CKrQuiWindowBase::Refresh();
  GameMain* scene = MenuGameMain();
  // A cursor word from outside the eight buttons starts at the first.
  const int32_t kept = scene != nullptr ? scene->itemMenuMagicCursor : 0;
  cursor = kept >= 0 && kept < kMagicButtons ? kept : 0;
  // Slots the catalogue does not fill keep -1, and LookMagicItem shows nothing for that id.
  std::fill(std::begin(ids), std::end(ids), -1);
  for (CKrQuiMagicItemBtnMenu* b : buttons) {
    if (b != nullptr) b->itemId = -1;
  }
  if (scene == nullptr) return;
  int32_t filled = 0;
  for (int32_t pos = 0; pos < kCatalogueItemCount && filled < kMagicButtons; ++pos) {
    uint8_t kind = 0;
    const ItemSortEntry* e = SortedKind(*scene, pos, &kind);
    if (e == nullptr || kind != kKeyItemKind) continue;
    CKrQuiMagicItemBtnMenu* button = buttons[filled];
    int32_t id = -1;
    bool enabled = false;
    if (scene->IsItemSeen(e->id) != 0) {
      const int32_t group = MagicGroup(*scene, e->id);
      // The group's slot shows the last owned one of the group in the order.
      int32_t later = -1;
      // The search runs to the end of the catalogue, past the eight slots, so an owned item
      // without a slot of its own can still stand in here. If A, B and C share a group and B and C
      // are owned, A's slot shows C. An item without a group skips the search.
      for (int32_t q = pos + 1; q < kCatalogueItemCount && group >= 0; ++q) {
        uint8_t k = 0;
        const ItemSortEntry* o = SortedKind(*scene, q, &k);
        if (o != nullptr && k == kKeyItemKind && scene->GetItemCount(o->id) > 0 && MagicGroup(*scene, o->id) == group)
          later = o->id;
      }
      id = later >= 0 ? later : e->id;
      enabled = later >= 0 || scene->GetItemCount(e->id) > 0;
    }
    // Stored even when the button is missing, so that ids and buttons share one index.
    ids[filled] = id;
    if (button != nullptr) {
      button->itemId = id;
      button->SetEnabled(enabled ? 1 : 0, 0, 1);
    }
    ++filled;
  }
  CKrQuiMagicItemBtnMenu* atCursor = buttons[cursor];
  // The remembered slot gets the focus only if its item is owned. With no focus, Update marks the
  // button of the active group instead.
  if (atCursor != nullptr && ids[cursor] >= 0 && scene->GetItemCount(ids[cursor]) > 0) {
    focus = atCursor;
    atCursor->SetFocused(1, 0);
  } else {
    focus = nullptr;
  }
}

int32_t CKrQuiMagicItemMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                    float clipTop, float clipRight, float clipBottom, int32_t extra) {
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  GameMain* scene = MenuGameMain();
  if (scene != nullptr && CanAcceptInput()) {
    if (!WindowPointerMode() && IsActionRepeat("Enter", 0) && focus != nullptr && focus->CanAcceptInput()) {
      pendingPart = focus->params.partId;
      pendingCode = kDecide;
      pendingHit = focus;
    }
    const int32_t focusedPart = focus != nullptr ? focus->params.partId - kMagicFirstPart : -1;
    // A valid index also means that focus is not null. Caption and remembered cursor follow the
    // focus.
    if (focusedPart >= 0 && focusedPart < kMagicButtons && focus->CanAcceptInput()) {
      ShowCaptionItem(caption, ids[focusedPart]);
      cursor = focusedPart;
      scene->itemMenuMagicCursor = cursor;
    } else {
      int32_t active = -1;
      // The button of the active group, marked as the mark drawing marks it.
      for (int32_t i = 0; i < kMagicButtons && scene->ActiveFieldItem >= 0; ++i) {
        if (ids[i] >= 0 && MagicGroup(*scene, ids[i]) == scene->ActiveFieldItem) {
          active = i;
          break;
        }
      }
      if (active >= 0 && buttons[active] != nullptr) {
        buttons[active]->SetFocused(1, 0);
        ShowCaptionItem(caption, ids[active]);
      } else {
        ClearCaption(caption);
      }
    }
    // Part 161 gives slot 2. With no press pendingPart is -1, which gives a negative slot and
    // fails the test.
    const int32_t k = pendingPart - kMagicFirstPart;
    if (k >= 0 && k < kMagicButtons && buttons[k] != nullptr) {
      buttons[k]->SetFocused(1, 0);
      if (pendingCode == kDecide) {
        PlayWindowSound(kSoundMagicItem);
        UseItem(*scene, ids[k], scene->game != nullptr ? scene->game->ControlledCharacter : nullptr);
      }
      cursor = k;
      scene->itemMenuMagicCursor = cursor;
    }
  }
  pendingPart = -1;
  pendingCode = 0;
  pendingHit = nullptr;
  return result;
}

CKrQuiWindowBase* CKrQuiMagicItemMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  // Only the part ids 159..166 become pending input here, unlike the other two pages, which accept
  // any part.
  return TakeHit(this, regionId, event, state, value, kMagicFirstPart, kMagicButtons, &pendingPart, &pendingCode,
                 &pendingHit);
}

void LookMagicItem(const GameMain& scene, int32_t id, MagicItemLook* look) {
  *look = MagicItemLook{};
  if (id < 0 || scene.GetItemRecord(id) == nullptr || scene.IsItemSeen(id) == 0) return;
  look->shown = true;
  look->colour = scene.GetItemCount(id) > 0 ? 0xFFFFFFFFu : kGrey;
  const int32_t group = MagicGroup(scene, id);
  // The group is compared, not the id, so the mark stays when the slot shows another item of the
  // same group.
  look->marked = group >= 0 && group == scene.ActiveFieldItem;
}

void CKrQuiMagicItemBtnMenu::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  if (drawPending == 0) return;
  CKrQuiWindowBase::Draw(graphics, tex, text);
  GameMain* scene = MenuGameMain();
  if (scene == nullptr || alpha <= 0.001f) return;
  MagicItemLook look;
  LookMagicItem(*scene, itemId, &look);
  if (!look.shown) return;
  const ItemRecord* record = scene->GetItemRecord(itemId);
  uint32_t c = look.colour;
  // The owned or grey colour is multiplied by the window's own tint.
  MulColor(&c, colour);
  float x = params.x + screenX + params.scrollX;
  float y = params.y + screenY + params.scrollY;
  float a = alpha;
  BlendMoveFrom(*this, &x, &y, &a);
  // Offsets in the button, scaled about its centre.
  auto X = [&](float dx) { return (dx - params.width / 2.0f) * scale + params.width / 2.0f + x; };
  auto Y = [&](float dy) { return (dy - params.height / 2.0f) * scale + params.height / 2.0f + y; };
  if (text != nullptr && record->name != nullptr) {
    int32_t width = 0;
    MeasureTaggedText(text, record->name, 32, 1.0f, &width, nullptr, nullptr);
    // Names wider than 208 are narrowed to fit, and the text is centred on 200. A width of 260
    // gives a squeeze of 0.8 and starts at 96; a width of 100 stays as it is and starts at 150.
    const float squeeze = width > 208 ? 208.0f / static_cast<float>(width) : 1.0f;
    const float shown = static_cast<float>(std::min(width, 208));
    DrawTaggedText(text, static_cast<int32_t>(X(200.0f - shown / 2.0f)), static_cast<int32_t>(Y(32.0f)), record->name,
                   static_cast<int32_t>(32.0f * scale), a, squeeze, -1, 0, c & 0xFFFFFFu, 0);
  }
  DrawItemIcon(*scene, record->iconNo, static_cast<int32_t>(X(375.0f)), static_cast<int32_t>(Y(16.0f)), a,
               4.0f * scale, c, 0);
  if (look.marked) DrawMarkCell(tex, X(359.0f), Y(0.0f), X(455.0f), Y(96.0f), a, c);
}

void RegisterItemMenuClasses() {
  RegisterMenuClass(74, &MakeMenuWindow<CKrQuiItemMenuTop>);
  RegisterMenuClass(75, &MakeMenuWindow<CKrQuiUseItemMenu>);
  RegisterMenuClass(76, &MakeMenuWindow<CKrQuiMagicItemMenu>);
  RegisterMenuClass(77, &MakeMenuWindow<CKrQuiMagicItemBtnMenu>);
  RegisterInventoryClasses();
}
