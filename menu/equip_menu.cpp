/*
 * Runs the equipment menu: a member's four slots are shown, one is picked, and a list of owned
 * items that fit it is offered. Slot lists turn Enter or a touch into a pending part and state,
 * which the menu's Update acts on and then resets to -1. Mode 0 is the slot choice and mode 1 the
 * item choice; OpenItemChoice and BackToSlotChoice move between them by showing and hiding parts.
 * The slot index ties together the buttons, the member's worn ids, the slot kinds and the
 * empty-slot texts, so their orders must agree. Auto-equip skips the list and picks a weapon and
 * armour directly.
 */
#include "menu/equip_menu.h"

#include <cstdint>

#include "core/table/item_table.h"
#include "core/table/text_db.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/key_binding.h"
#include "menu/camp_menu.h"
#include "menu/chara_status.h"
#include "menu/item_list.h"
#include "menu/menu_parts.h"
#include "ui/menu_factory.h"
#include "ui/window_game.h"
#include "ui/window_tick.h"

namespace {

constexpr int32_t kMembers = 10;
constexpr int32_t kAccessoryNoteMembers = 6;  // members whose other accessory's icon is left out
// The press state that carries an action out. With other states a button is at most focused.
constexpr int32_t kDecide = 3;
constexpr int32_t kExitPart = 1;
constexpr int32_t kAutoEquipPart = 13;
constexpr int32_t kSlotSound = 0;
constexpr int32_t kExitSound = 1;
constexpr int32_t kEquipSound = 13;
// Differs from -1, which stands for no item, so the row that takes a piece off can be told from no
// choice. It becomes -1 before it reaches the equip setters.
constexpr int32_t kEmptyEntry = -2;
// Bounds both the item ids tried by auto-equip (0 to 2015) and the sort positions walked for the
// item list.
constexpr int32_t kItemIds = 2016;
constexpr int32_t kEmptySlotTexts[kEquipSlotButtons] = {131, 132, 133, 133};
// Passed to CanEquip as a mask. Both accessory slots share kind 4, so accessoryIndex is needed to
// tell them apart.
constexpr int32_t kSlotKinds[kEquipSlotButtons] = {1, 2, 4, 4};
constexpr int32_t kAutoEquipText = 184;

bool IsWeapon(uint8_t kind) { return kind >= 1 && kind <= 7; }
bool IsArmour(uint8_t kind) { return kind >= 32 && kind <= 55; }

}  // namespace

// ---- the slot lists ----------------------------------------------------------------------

void CKrQuiEquipSlotList::BindSlots(const char* const names[kEquipSlotButtons]) {
  for (int32_t i = 0; i < kEquipSlotButtons; ++i) slots[i] = FindByName(names[i], 0);
}

int32_t CKrQuiEquipSlotList::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                    float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Read after the base update, so the part taken is the one focused once that has run. Storing
  // kDecide makes the key look like a deciding touch, and the menu needs only one path for both.
  if (!WindowPointerMode() && CanAcceptInput() && focus != nullptr && IsActionRepeat("Enter", 0)) {
    pendingPart = focus->params.partId;
    pendingState = kDecide;
  }
  TickSelection(0);
  return r;
}

CKrQuiWindowBase* CKrQuiEquipSlotList::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  if (IsVisible() == 0) return nullptr;
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  const int32_t part = TouchedPartId(hit, regionId, value);
  // A touch that misses every part leaves an earlier pending request as it was.
  if (part >= 0) {
    pendingPart = part;
    pendingState = static_cast<int32_t>(state);
  }
  return hit;
}

void CKrQuiEquipItemList::BindParts() {
  // The order is the slot index, which SetMember uses for the member's equipIds and the menu for
  // kSlotKinds and kEmptySlotTexts. Reordering the names would show and equip the wrong pieces.
  static constexpr const char* kNames[kEquipSlotButtons] = {"WEAPONBTN", "ARMORBTN", "ACC1BTN", "ACC2BTN"};
  CKrQuiWindowBase::BindParts();
  BindSlots(kNames);
}

void CKrQuiEquipItemList::MoveCursor() {
  // The information key holds the cursor still.
  if (IsActionHeld("Information2", 0)) return;
  CKrQuiWindowBase::MoveCursor();
}

// Fills the four rows from what the member wears. An index outside 0 to 9 changes nothing, so the
// rows then keep the previous member's items.
void CKrQuiEquipItemList::SetMember(int32_t m) {
  if (m < 0 || m >= kMembers) return;
  member = m;
  const GameMain* main = MenuGameMain();
  for (int32_t i = 0; i < kEquipSlotButtons; ++i) {
    auto* row = dynamic_cast<CKrQuiItemListBtn*>(slots[i]);
    // The cast gives null both for a button that was not found and for one of another type; either
    // is skipped.
    if (row == nullptr) continue;
    row->entryId = main != nullptr ? main->members[m].equipIds[i] : -1;
    row->compareItem = -1;
    row->markWord = 0;
    row->rowKind = kItemRowBare;
    row->referenceValue = -1;
    row->SetEnabled(1, 0, 1);
  }
}

void CKrQuiEquipSkillList::BindParts() {
  static constexpr const char* kNames[kEquipSlotButtons] = {"EQUIPSKILLBTN1", "EQUIPSKILLBTN2", "EQUIPSKILLBTN3",
                                                            "EQUIPSKILLBTN4"};
  CKrQuiWindowBase::BindParts();
  BindSlots(kNames);
}

// Steps the selected member with the page keys and returns whether a key was taken. While armed is
// set, it only waits until both keys are up, so the earliest switch is on the call after the
// release. PageR wins when both keys repeat together.
bool StepPageKeys(int32_t* armed, CKrQuiCampCharaSelect* select) {
  if (*armed != 0) {
    // Page keys held from before the menu opened switch nobody.
    if (!IsActionHeld("PageR", 0) && !IsActionHeld("PageL", 0)) *armed = 0;
    return false;
  }
  if (IsActionRepeat("PageR", 0)) {
    if (select != nullptr) select->SelectNext();
    return true;
  }
  if (IsActionRepeat("PageL", 0)) {
    if (select != nullptr) select->SelectPrev();
    return true;
  }
  return false;
}

// ---- the menu ------------------------------------------------------------------------------

void CKrQuiEquipMenu::BindParts() {
  CKrQuiWindowBase::BindParts();
  // The rest of the class tests these pointers before dereferencing them, or hands them to
  // ShowPart or StepPageKeys, so new code should do the same.
  preview = BindPart<CKrQuiCharaPreview>(this, "CHARAPREVIEW");
  itemList = BindPart<CKrQuiItemListMenu>(this, "ITEMLIST");
  caption = BindPart<CKrQuiItemCaption>(this, "ITEMCAPTION");
  status = BindPart<CKrQuiCharaStatus>(this, "CHARASTATUS");
  info = BindPart<CKrQuiItemInfo>(this, "ITEMINFO");
  select = BindPart<CKrQuiCampCharaSelect>(this, "CHARASELECT");
  slotList = BindPart<CKrQuiEquipItemList>(this, "EQUIPITEMLIST");
  equipped = BindPart<CKrQuiItemListBtn>(this, "EQUIPEDITEM");
  autoEquipButton = FindByName("AUTOEQUIPBTN", 0);
  autoEquipCaption = FindByName("AUTOEQUIPCAPTION", 0);
  helpBelt = FindByName("HELPBELT", 0);
}

int32_t CKrQuiEquipMenu::SelectedMember() const { return select != nullptr ? select->Selected() : member; }

void CKrQuiEquipMenu::Refresh() {
  ShowPart(equipped, 0, 1);
  ShowPart(itemList, 0, 1);
  ShowPart(info, 0, 1);
  // Taken before the status panel and the slot list are filled, as both are set from it.
  member = SelectedMember();
  if (member >= 0 && member < kMembers && status != nullptr) status->SetMemberPlain(member);
  if (slotList != nullptr) slotList->SetMember(member);
  lastShown = -1;
  pageKeysArmed = 1;
  CKrQuiWindowBase::Refresh();
}

void CKrQuiEquipMenu::SelectMember(int32_t m) {
  member = m;
  if (m >= 0 && m < kMembers && status != nullptr) status->SetMemberPlain(m);
  if (slotList != nullptr) slotList->SetMember(m);
  // The focused slot's part id may be the same for the new member while its item differs. The
  // forced value makes the next Update write the caption again.
  lastShown = kForceRefresh;
}

int32_t CKrQuiEquipMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Set when a key has already acted in this update, so no slot press or item decision is also
  // carried out. Back in the item choice, for instance, sets mode to 0, and the slot branch below
  // then runs in the same call.
  bool consumed = false;
  if (!WindowPointerMode() && CanAcceptInput()) {
    if (IsActionRepeat("Back", 0)) {
      OnExitBtn(kDecide);
      consumed = true;
    } else if (MenuMinimapTrigger()) {
      OnAutoEquip(kDecide);
      consumed = true;
    } else if (mode == 0) {
      consumed = StepPageKeys(&pageKeysArmed, select);
    }
  }

  if (mode == 0) {
    CKrQuiWindowBase* focused = slotList != nullptr ? slotList->focus : nullptr;
    if (focused != nullptr && focused->GetFocusCount() != 0) {
      // The caption is rewritten only when the focused part changes. In this mode lastShown holds
      // a part id, in the item choice the item under the cursor.
      if (focused->params.partId != lastShown) {
        lastShown = focused->params.partId;
        auto* row = dynamic_cast<CKrQuiItemListBtn*>(focused);
        const int32_t shown = row != nullptr ? row->entryId : -1;
        const int32_t slot = lastShown - kEquipFirstSlotPart;
        if (caption != nullptr) {
          // An empty slot gets a text of its own: with slot 1 and no item, text 132 is shown
          // instead of an item caption.
          if (shown < 0 && slot >= 0 && slot < kEquipSlotButtons) {
            caption->SetText(GetText(kEmptySlotTexts[slot]), nullptr);
          } else {
            caption->mode = CKrQuiItemCaption::kModeItem;
            caption->itemId = shown;
          }
        }
      }
    } else if (lastShown != -1) {
      if (caption != nullptr) {
        caption->mode = CKrQuiItemCaption::kModeItem;
        caption->itemId = -1;
      }
      lastShown = -1;
    }
    if (!consumed && slotList != nullptr) {
      const int32_t selected = SelectedMember();
      // A press counts only while the slots show the selected member. After a change the new
      // member is loaded first and the pending press is dropped at the end of this update, so it
      // can't open a list for the former member.
      if (selected == member) {
        const int32_t slot = slotList->pendingPart - kEquipFirstSlotPart;
        CKrQuiWindowBase* button = slot >= 0 && slot < kEquipSlotButtons ? slotList->slots[slot] : nullptr;
        if (button != nullptr && button->CanAcceptInput()) {
          button->SetFocused(1, 0);
          if (slotList->pendingState == kDecide) {
            PlayWindowSound(kSlotSound);
            slotKind = kSlotKinds[slot];
            accessoryIndex = slot == 3 ? 1 : 0;
            auto* row = dynamic_cast<CKrQuiItemListBtn*>(button);
            OpenItemChoice(slot, row != nullptr ? row->entryId : -1, button);
          }
        }
      } else {
        SelectMember(selected);
      }
    }
    if (preview != nullptr) preview->SetPreviewMember(SelectedMember(), 0);
  } else if (itemList != nullptr) {
    const int32_t cursor = itemList->GetCursorItem();
    if (cursor != lastShown) {
      // Without a focused entry, the item details and the comparison are cleared and the caption
      // is switched off, rather than left on the last item.
      if (itemList->focus != nullptr && itemList->focus->GetFocusCount() != 0) {
        if (info != nullptr) info->SetItemInfo(cursor, -1);
        if (status != nullptr) status->SetCompare(cursor, slotKind, accessoryIndex);
        if (caption != nullptr) {
          caption->mode = CKrQuiItemCaption::kModeItem;
          caption->itemId = cursor;
        }
        lastShown = cursor;
      } else {
        if (info != nullptr) info->SetItemInfo(-1, -1);
        if (status != nullptr) status->SetCompare(-1, 0, 0);
        lastShown = -1;
        if (caption != nullptr) caption->mode = CKrQuiItemCaption::kModeNone;
      }
    }
    GameMain* main = MenuGameMain();
    if (!consumed && itemList->decidedEntry >= 0 && main != nullptr) {
      PlayWindowSound(kEquipSound);
      // The empty entry takes the piece off.
      const int32_t item = itemList->decidedId == kEmptyEntry ? -1 : itemList->decidedId;
      // The part id of the slot picked earlier chooses the setter. Parts 36 and 37 share one and
      // differ in its third argument, the accessory index 0 or 1.
      switch (chosenSlot != nullptr ? chosenSlot->params.partId : -1) {
        case 34:
          main->SetEquipWeapon(member, item, 1, 0);
          if (preview != nullptr) preview->SetPreviewMember(member, 1);
          break;
        case 35: main->SetEquipArmor(member, item, 1, 0); break;
        case 36: main->SetEquipAccessory(member, item, 0, 1, 0); break;
        case 37: main->SetEquipAccessory(member, item, 1, 1, 0); break;
        default: break;
      }
      BackToSlotChoice();
    }
  }
  // Clears the request whether or not it was used, so a press made during the item choice doesn't
  // open a slot after the return.
  if (slotList != nullptr) slotList->pendingPart = -1;
  TickSelection(0);
  return r;
}

// Switches to the item choice and fills the list for one slot. Update sets slotKind and
// accessoryIndex before the call, and chosenSlot is kept so that the decision knows which slot to
// change.
void CKrQuiEquipMenu::OpenItemChoice(int32_t slotIndex, int32_t current, CKrQuiWindowBase* slotButton) {
  mode = 1;
  chosenSlot = slotButton;
  ShowPart(itemList, 1, 0);
  ShowPart(equipped, 1, 0);
  // The details panel is shown only for the weapon and armour slots, indices 0 and 1.
  if (slotIndex < 2) ShowPart(info, 1, 0);
  for (CKrQuiWindowBase* w : {autoEquipButton, autoEquipCaption, helpBelt, static_cast<CKrQuiWindowBase*>(preview),
                              static_cast<CKrQuiWindowBase*>(slotList), static_cast<CKrQuiWindowBase*>(select)}) {
    ShowPart(w, 0, 0);
  }
  if (equipped != nullptr) {
    equipped->entryId = current;
    equipped->compareItem = -1;
    equipped->markWord = 1;
    equipped->rowKind = kItemRowPlain;
    equipped->referenceValue = -1;
  }
  const GameMain* main = MenuGameMain();
  if (itemList == nullptr || main == nullptr) return;
  const uint32_t mask = kSlotKinds[slotIndex >= 0 && slotIndex < kEquipSlotButtons ? slotIndex : 0];
  int32_t noted = -1;
  // For members 0 to 5, accessories with the same icon as the one in the other accessory slot are
  // not offered. With slot 2 open, the piece in the second accessory slot is looked up, and the
  // other way round. If that slot is empty, noted stays -1 and nothing is left out.
  if (mask == kEquipAccessory && member >= 0 && member < kAccessoryNoteMembers) {
    const int32_t other = main->members[member].equipIds[slotIndex == 2 ? kEquipSlotAccessory2 : kEquipSlotAccessory1];
    const ItemRecord* record = other >= 0 ? main->GetItemRecord(other) : nullptr;
    if (record != nullptr) noted = record->iconNo;
  }
  // One empty entry and the owned items: never more than the list holds.
  int32_t ids[kItemListEntries];
  int32_t count = 0;
  ids[count++] = kEmptyEntry;
  // Walks sort positions rather than ids, so the entries keep the item sort order. If more items
  // fit than the list holds, the later positions are left out.
  for (int32_t position = 0; position < kItemIds && count < kItemListEntries; ++position) {
    const ItemSortEntry* entry = main->GetItemSortEntry(position);
    if (entry == nullptr || entry->record == nullptr) continue;
    const int32_t id = entry->id;
    if (main->GetItemCount(id) <= 0) continue;
    if (noted >= 0 && entry->record->iconNo == noted) continue;
    if (main->CanEquip(member, id, mask) == 0) continue;
    ids[count++] = id;
  }
  itemList->SetList(ids, nullptr, count, nullptr, 0);
}

void CKrQuiEquipMenu::BackToSlotChoice() {
  mode = 0;
  // A page key still held from the item choice must be let go before it can switch members.
  pageKeysArmed = 1;
  for (CKrQuiWindowBase* w : {static_cast<CKrQuiWindowBase*>(preview), static_cast<CKrQuiWindowBase*>(slotList),
                              static_cast<CKrQuiWindowBase*>(select), autoEquipButton, autoEquipCaption, helpBelt}) {
    ShowPart(w, 1, 0);
  }
  if (select != nullptr) select->Refresh();
  ShowPart(itemList, 0, 0);
  ShowPart(equipped, 0, 0);
  ShowPart(info, 0, 0);
  if (status != nullptr) status->SetMemberPlain(SelectedMember());
  // Reloads the rows, since a piece may just have been changed.
  if (slotList != nullptr) slotList->SetMember(member);
  lastShown = kForceRefresh;
  if (slotList != nullptr && slotList->focus != nullptr) slotList->focus->SetFocused(0, 1);
}

void CKrQuiEquipMenu::OnExitBtn(int32_t state) {
  CKrQuiWindowBase* exit = FindById(kExitPart);
  if (exit == nullptr || !exit->CanAcceptInput()) return;
  exit->SetFocused(1, 0);
  if (state != kDecide) return;
  PlayWindowSound(kExitSound);
  // Leaving the item choice goes back one step; only from the slot choice does the menu ask to
  // close.
  if (mode == 1) {
    BackToSlotChoice();
  } else {
    RequestClose();
  }
}

void CKrQuiEquipMenu::OnAutoEquip(int32_t state) {
  if (mode != 0) return;
  // The auto-equip button itself is the part that must take input and is marked.
  CKrQuiWindowBase* button = FindById(kAutoEquipPart);
  if (button == nullptr || !button->CanAcceptInput()) return;
  button->SetFocused(1, 0);
  if (state != kDecide) return;
  GameMain* main = MenuGameMain();
  const int32_t m = SelectedMember();
  if (main == nullptr || m < 0 || m >= kMembers) return;
  struct Best {
    int32_t id;
    int32_t total;
  };
  // The search starts from the worn pieces, so they are replaced only by something better. With an
  // empty slot, the first fitting item is taken and later ones compete with it.
  const int16_t* worn = main->members[m].equipIds;
  Best weapon{worn[kEquipSlotWeapon], worn[kEquipSlotWeapon] >= 0 ? main->GetItemUpgradeTotal(worn[0]) : 0};
  Best armour{worn[kEquipSlotArmour], worn[kEquipSlotArmour] >= 0 ? main->GetItemUpgradeTotal(worn[1]) : 0};
  auto consider = [main](Best* best, int32_t id, const ItemRecord& record, bool weapons) {
    const ItemRecord* held = best->id >= 0 ? main->GetItemRecord(best->id) : nullptr;
    const int32_t total = main->GetItemUpgradeTotal(id);
    if (held == nullptr) {
      *best = {id, total};
      return;
    }
    const int32_t mine = weapons ? record.strBase : record.defBase;
    const int32_t theirs = weapons ? held->strBase : held->defBase;
    // A higher base value wins whatever the upgrade totals are. Totals decide only between items
    // with the same record id. If 50 is worn and items of 40, 60 and another 60 follow, the first
    // 60 is kept unless the second shares its record id and has a higher total.
    if (mine > theirs || (record.id == held->id && total > best->total)) *best = {id, total};
  };
  for (int32_t id = 0; id < kItemIds; ++id) {
    const ItemRecord* record = main->GetItemRecord(id);
    // Accessories are left alone, as only kinds 1 to 7 and 32 to 55 get past this test.
    if (record == nullptr || (!IsWeapon(record->kind) && !IsArmour(record->kind))) continue;
    // Every mask bit is set because weapons and armour are tested in the same pass; the item's
    // kind then decides which of the two it competes for.
    if (main->GetItemCount(id) <= 0 || main->CanEquip(m, id, UINT32_MAX) == 0) continue;
    consider(IsWeapon(record->kind) ? &weapon : &armour, id, *record, IsWeapon(record->kind));
  }
  // The setters are called only for a piece that changed, but the sound and the message below come
  // either way.
  if (weapon.id != worn[kEquipSlotWeapon]) main->SetEquipWeapon(m, weapon.id, 1, 0);
  if (armour.id != worn[kEquipSlotArmour]) main->SetEquipArmor(m, armour.id, 1, 0);
  if (slotList != nullptr) slotList->SetMember(m);
  PlayWindowSound(kEquipSound);
  main->ShowSystemDialog(GetText(kAutoEquipText), nullptr, nullptr, 1, 0, 5, 1, 0, 10, -1, -1, 0);
}

CKrQuiWindowBase* CKrQuiEquipMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  if (IsVisible() == 0) return nullptr;
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  const int32_t part = TouchedPartId(hit, regionId, value);
  // Exit and auto-equip act at once from the touch, unlike slot presses, which wait for Update.
  // Both handlers check that their button accepts input.
  if (part == kExitPart) OnExitBtn(static_cast<int32_t>(state));
  if (part == kAutoEquipPart) OnAutoEquip(static_cast<int32_t>(state));
  return hit;
}

void RegisterEquipMenuClasses() {
  RegisterMenuClass(13, &MakeMenuWindow<CKrQuiEquipMenu>);
  RegisterMenuClass(19, &MakeMenuWindow<CKrQuiEquipItemList>);
  RegisterMenuClass(24, &MakeMenuWindow<CKrQuiEquipSkillList>);
}
