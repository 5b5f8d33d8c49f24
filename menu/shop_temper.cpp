/*
 * Runs the tempering of a weapon or armour with a material in three steps: piece, material,
 * confirmation. Update copies the list's decided item into equipment or material, and
 * OnItemDecided moves the step forward; buttons and keys go through the pending input to OnBack
 * and OnOk. The result is built as a preview item while the cursor moves over materials, and both
 * the confirmation row and Temper read that same preview, so it has to match the decided material.
 * The marks record whether a piece is worn, which decides what must be taken off before it is used
 * up.
 */
#include "menu/shop_temper.h"

#include <algorithm>

#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "core/table/item_table.h"
#include "core/table/text_db.h"
#include "game/items/preview_items.h"
#include "game/scene/game_main.h"
#include "menu/item_list.h"
#include "menu/menu_parts.h"
#include "ui/menu_factory.h"
#include "ui/window_game.h"

namespace {

constexpr int32_t kDecide = 3;
constexpr int32_t kDecideSound = 0;
constexpr int32_t kBackSound = 1;
constexpr int32_t kTemperSound = 14;
constexpr int32_t kNoMoneyText = 200;
constexpr int32_t kConfirmText = 201;
constexpr int32_t kWornMaterialText = 202;
constexpr int32_t kNoRoomText = 193;
constexpr int32_t kTemperPrice = 4;
constexpr int32_t kResultListMode = 9;
constexpr int32_t kSubDataBytes = 12;
constexpr int32_t kSortedEntries = 2000;
constexpr int32_t kTextBytes = 512;
constexpr int32_t kAllLevelsAtNine = 72;
// These are category bits, not tab indexes: tab index 1 has bit 1 and index 2 has bit 2, but index
// 5 already has bit 32.
constexpr int32_t kWeaponBit = 1;
constexpr int32_t kArmourBit = 2;

GameMain* Main() { return MenuGameMain(); }

int32_t TemperCost(int32_t item) {
  const GameMain* main = Main();
  return main != nullptr ? main->GetItemPrice(item, kTemperPrice) : 0;
}

// A yes/no question; true for yes.
bool Ask(GameMain* main, const char* text) {
  return main->ShowSystemDialog(text, nullptr, nullptr, 0, 1, 7, 0, 0, 10, 0, 0, 0) != 0;
}

// The block is a local whose address travels as an integer together with its size, so it is valid
// only during the SetItem call.
void ShowRow(CKrQuiItemListBtn* row, int32_t item, int32_t mark, int32_t listMode, int32_t compareItem) {
  if (row == nullptr) return;
  ListSubData sub;
  sub.listMode = listMode;
  sub.referenceValue = -1;
  sub.compareItem = compareItem;
  row->SetItem(item, mark, reinterpret_cast<intptr_t>(&sub), kSubDataBytes);
}

}  // namespace

// ---- the list part ----------------------------------------------------------------------------

void CKrQuiShopTemperMenuSub::BindParts() {
  CKrQuiWindowBase::BindParts();
  itemList = BindPart<CKrQuiItemListMenu>(this, "ITEMLIST");
  tab = BindPart<CKrQuiShopTab>(this, "TAB");
  // The kind and the excluded item are set before the fill because FillList and CategoryMatches
  // read them. Without a tab bar the category is -1, which matches no item and leaves the list
  // empty.
  kind = kEquipmentKind;
  excludedItem = -1;
  if (tab != nullptr) tab->SetupTabs(kEquipmentKind, -1);
  category = tab != nullptr ? tab->CurrentCategory() : -1;
  FillList(category, -1);
}

// A refill by category alone keeps the exclusion of the last Setup, so the piece being tempered
// stays out of its own material list.
void CKrQuiShopTemperMenuSub::FillList(int32_t c) { FillList(c, excludedItem); }

void CKrQuiShopTemperMenuSub::Setup(int32_t newKind, int32_t cursor, int32_t excluded, int32_t c) {
  kind = newKind;
  excludedItem = excluded;
  if (tab != nullptr) {
    tab->SetupTabs(newKind, excluded);
    // A category of -1 means no preference and leaves the tab that SetupTabs chose. The category
    // is read back afterwards because the wanted one may have no tab.
    if (c != -1) tab->SelectCategory(c);
    category = tab->CurrentCategory();
  }
  FillList(category, excluded);
  if (itemList != nullptr) itemList->SetCursorToItem(cursor, 1);
}

// Compares a tab index with an item's category bit: index 5 accepts bit 32, but only in a material
// list. Indexes 0, 3 and 4, and -1 for no tab, accept nothing.
bool CKrQuiShopTemperMenuSub::CategoryMatches(int32_t c, int32_t itemCategory) const {
  switch (c) {
    case 1:
    case 2: return itemCategory == ShopCategoryBit(c);
    case 5:
    case 6:
    case 7: return kind != kEquipmentKind && itemCategory == ShopCategoryBit(c);
    default: return false;
  }
}

void CKrQuiShopTemperMenuSub::FillList(int32_t c, int32_t excluded) {
  const GameMain* main = Main();
  if (itemList == nullptr || main == nullptr) return;
  // Up to 20 worn pieces and 2000 carried ones: the list keeps what it can
  // show and nothing goes past the arrays.
  auto* ids = static_cast<int32_t*>(MemAllocBack(kItemListEntries * 4u, "tmplist"));
  auto* marks = static_cast<int32_t*>(MemAllocBack(kItemListEntries * 4u, "tmplist"));
  int32_t added = 0;
  // A record with a positive cost is enough for a piece to be tempered. A material must also be
  // sellable, differ from the excluded piece and have a level worth passing on.
  const auto accepted = [&](int32_t id) {
    const ItemRecord* record = main->GetItemRecord(id);
    if (record == nullptr || record->cost <= 0) return false;
    if (kind != kMaterialKind) return true;
    if (id == excluded || main->IsItemSellable(id) == 0) return false;
    const int32_t bit = main->GetItemCategory(id);
    // Weapons and armour need a level of 2 or more, other materials a level of 1: a sword whose
    // levels are all 1 is refused, while another material with a single 1 is accepted.
    const int32_t threshold = bit == kWeaponBit || bit == kArmourBit ? 1 : 0;
    return std::any_of(std::begin(record->levels), std::end(record->levels),
                       [threshold](int8_t level) { return level > threshold; });
  };
  // ids and marks are parallel arrays, so both are written at the same index; entries beyond the
  // capacity are dropped.
  const auto add = [&](int32_t id, int32_t mark) {
    if (added >= kItemListEntries) return;
    ids[added] = id;
    marks[added] = mark;
    ++added;
  };
  if (ids != nullptr && marks != nullptr) {
    for (const MemberBlock& block : main->members) {
      for (int32_t slot = 0; slot < 2; ++slot) {
        const int32_t id = block.equipIds[slot];
        if (id < 0 || !CategoryMatches(c, main->GetItemCategory(id))) continue;
        // The same id worn by two members is listed once. The search covers only what has been
        // added so far, which at this point is worn pieces.
        if (std::find(ids, ids + added, id) != ids + added || !accepted(id)) continue;
        add(id, 1);
      }
    }
    // Carried pieces are not checked against the worn ones: a piece both
    // worn and carried is listed twice.
    for (int32_t n = 0; n < kSortedEntries; ++n) {
      const ItemSortEntry* entry = main->GetItemSortEntry(n);
      if (entry == nullptr) break;
      const int32_t id = entry->id;
      if (main->GetItemCount(id) == 0 || id == excluded) continue;
      if (!CategoryMatches(c, main->GetItemCategory(id)) || !accepted(id)) continue;
      add(id, 0);
    }
  }
  // The rows get the kind as list mode and the category bit of the excluded piece as reference, 0
  // when nothing is excluded.
  ListSubData sub;
  sub.listMode = kind;
  sub.referenceValue = excluded >= 0 ? main->GetItemCategory(excluded) : 0;
  sub.compareItem = -1;
  itemList->SetList(ids, marks, added, &sub, kSubDataBytes);
  // Each array is checked for itself, since one allocation can succeed where the other failed; in
  // that case the list was set with no entries.
  if (ids != nullptr) MemFree(ids);
  if (marks != nullptr) MemFree(marks);
}

// ---- the temper screen -------------------------------------------------------------------------

void CKrQuiShopTemperMenu::BindParts() {
  CKrQuiWindowBase::BindParts();
  itemList = BindPart<CKrQuiItemListMenu>(this, "ITEMLIST");
  itemCaption = BindPart<CKrQuiItemCaption>(this, "ITEMCAPTION");
  tab = BindPart<CKrQuiShopTab>(this, "TAB");
  itemNum = BindPart<CKrQuiShopItemNum>(this, "ITEMNUM");
  money = BindPart<CKrQuiShopMoney>(this, "MONEY");
  matSelect = FindByName("MATSELECT", 0);
  temperCheck = FindByName("TEMPERCHECK", 0);
  selItemBelt = FindByName("SELITEMBELT", 0);
  itemInfo = BindPart<CKrQuiItemInfo>(this, "ITEMINFO");
  temperMenu = BindPart<CKrQuiShopTemperMenuSub>(this, "TEMPERMENU");
  selItemButton = BindPart<CKrQuiItemListBtn>(this, "SELITEMBTN");
  selItemButton2 = BindPart<CKrQuiItemListBtn>(this, "SELITEMBTN2");
  selMatButton = BindPart<CKrQuiItemListBtn>(this, "SELMATBTN");
  resultItemButton = BindPart<CKrQuiItemListBtn>(this, "RESULTITEMBTN");
}

// The choices are cleared before ChooseEquipment because Setup uses them as the starting cursor
// and tab.
void CKrQuiShopTemperMenu::Refresh() {
  cursorItem = -1;
  equipment = -1;
  equipmentCategory = -1;
  material = -1;
  materialCategory = -1;
  ChooseEquipment();
  CKrQuiWindowBase::Refresh();
}

void CKrQuiShopTemperMenu::ChooseEquipment() {
  ShowListStep(kTemperEquipment);
  if (temperMenu != nullptr)
    temperMenu->Setup(CKrQuiShopTemperMenuSub::kEquipmentKind, equipment, -1, equipmentCategory);
}

// The chosen piece is passed as the excluded item, so it cannot be offered as its own material.
// The remembered material and its category bring the cursor back after a step backwards.
void CKrQuiShopTemperMenu::ChooseMaterial() {
  ShowListStep(kTemperMaterial);
  if (temperMenu != nullptr)
    temperMenu->Setup(CKrQuiShopTemperMenuSub::kMaterialKind, material, equipment, materialCategory);
}

// Serves both list steps, which may be entered from the confirmation; hence it also hides the
// check pane and lowers the money panel that OnItemDecided raised.
void CKrQuiShopTemperMenu::ShowListStep(int32_t listStep) {
  step = listStep;
  ShowPart(itemList, 1, 0);
  ShowPart(tab, 1, 0);
  ShowPart(selItemBelt, listStep == kTemperEquipment ? 1 : 0, 0);
  ShowPart(matSelect, listStep == kTemperMaterial ? 1 : 0, 0);
  ShowPart(temperCheck, 0, 0);
  if (money != nullptr) money->Lower();
}

bool CKrQuiShopTemperMenu::ListRowFocused() const {
  return itemList != nullptr && itemList->focus != nullptr && itemList->focus->GetFocusCount() != 0;
}

int32_t CKrQuiShopTemperMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                     float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Parts of a released or closing window may be gone already.
  if (r != 0 || deleteMark != 0) return r;
  // A page key may have turned the tab and set cursorItem to -999. The cursor is then taken afresh
  // below, but no decision is read from the list in the same update.
  const bool keyHandled = ShopScreenKeys(this, &pending, tab, step == kTemperConfirm, &cursorItem);

  GameMain* main = Main();
  if (step != kTemperConfirm && itemList != nullptr) {
    int32_t c = itemList->GetCursorItem();
    if (c != cursorItem) {
      const bool focused = ListRowFocused();
      if (focused) {
        if (itemCaption != nullptr) {
          itemCaption->mode = CKrQuiItemCaption::kModeItem;
          itemCaption->itemId = c;
        }
        if (itemNum != nullptr) itemNum->SetItem(c, 0);
      } else {
        // Storing -1 instead of the list's item lets the comparison fail again on later updates,
        // so the details appear once a row gains the focus.
        c = -1;
        if (itemCaption != nullptr) itemCaption->mode = CKrQuiItemCaption::kModeNone;
        if (itemNum != nullptr) itemNum->SetItem(-1, 0);
      }
      cursorItem = c;
      if (step == kTemperEquipment) {
        if (money != nullptr) money->price = focused ? TemperCost(c) : 0;
        if (itemInfo != nullptr) itemInfo->SetItemInfo(focused ? c : -1, -1);
        if (money != nullptr) money->UpdateTexts();
      } else if (main != nullptr) {
        ItemRecord result;
        // The preview goes into slot 0, which is read back as item kPreviewItemFirst. It is built
        // before the decision below is read, so a material decided in this same update finds its
        // result in place.
        main->BuildTemperPreview(&result, equipment, c);
        ClearPreviewItems(main);
        SetPreviewItem(main, 0, result);
        if (itemInfo != nullptr) itemInfo->SetItemInfo(kPreviewItemFirst, equipment);
      }
    }
    if (!keyHandled) {
      const int32_t category = temperMenu != nullptr ? temperMenu->category : -1;
      if (step == kTemperEquipment) {
        // The decided id is copied on each update that handled no key, and is negative while
        // nothing is decided. The earlier choice has by then done its work as the starting cursor
        // in Setup.
        equipment = itemList->decidedId;
        equipmentCategory = category;
        equipmentMark = itemList->decidedMark;
        if (equipment >= 0) OnItemDecided(equipment);
      } else {
        material = itemList->decidedId;
        materialCategory = category;
        materialMark = itemList->decidedMark;
        if (material >= 0) OnItemDecided(material);
      }
    }
  }
  if (pending.partId == kExitPart) OnBack(pending.code);
  if (pending.partId == kOkPart) OnOk(pending.code);
  TickSelection(1);
  // Clearing comes last so that a press acts once. The early returns above leave it pending for a
  // later update.
  pending.Clear();
  return r;
}

CKrQuiWindowBase* CKrQuiShopTemperMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state,
                                                  uint32_t value) {
  return ShopOnPointer(this, &pending, regionId, event, state, value);
}

// Goes back one step: confirmation to material, material to equipment, equipment to closing. Codes
// other than 3 only move the focus to the touched part.
void CKrQuiShopTemperMenu::OnBack(int32_t code) {
  if (pending.hit != nullptr) pending.hit->SetFocused(1, 0);
  if (code != kDecide) return;
  PlayWindowSound(kBackSound);
  if (step == kTemperEquipment) {
    RequestClose();
  } else if (step == kTemperMaterial) {
    // Offered again when the material step comes back.
    material = itemList != nullptr ? itemList->GetCursorItem() : -1;
    materialCategory = tab != nullptr ? tab->CurrentCategory() : -1;
    ChooseEquipment();
  } else {
    ChooseMaterial();
  }
}

void CKrQuiShopTemperMenu::OnItemDecided(int32_t) {
  GameMain* main = Main();
  if (main == nullptr) return;
  if (step == kTemperEquipment) {
    // Money is checked when the piece is picked, as the cost depends on the piece alone: with 500
    // held, a cost of 500 passes and 501 is refused.
    if (static_cast<int64_t>(main->PartyMoney) < TemperCost(equipment)) {
      ShopRefuse(kNoMoneyText);
      return;
    }
    ShowRow(selItemButton, equipment, equipmentMark, CKrQuiShopTemperMenuSub::kEquipmentKind, -1);
    ShowRow(selItemButton2, equipment, equipmentMark, CKrQuiShopTemperMenuSub::kEquipmentKind, -1);
    PlayWindowSound(kDecideSound);
    ChooseMaterial();
    return;
  }
  ShowRow(selMatButton, material, materialMark, CKrQuiShopTemperMenuSub::kMaterialKind, -1);
  // The result row carries the mark of the piece, so the result of a worn piece is shown as worn,
  // and it is compared with the original.
  ShowRow(resultItemButton, kPreviewItemFirst, equipmentMark, kResultListMode, equipment);
  if (itemCaption != nullptr) {
    itemCaption->mode = CKrQuiItemCaption::kModeItem;
    itemCaption->itemId = kPreviewItemFirst;
  }
  if (itemNum != nullptr) itemNum->SetItem(-1, 0);
  PlayWindowSound(kDecideSound);
  // From here Update skips the list block, which keeps equipment, material and the preview
  // unchanged until the player answers.
  step = kTemperConfirm;
  if (money != nullptr) money->Raise();
  ShowPart(matSelect, 0, 0);
  ShowPart(itemList, 0, 0);
  ShowPart(tab, 0, 0);
  ShowPart(temperCheck, 1, 0);
}

void CKrQuiShopTemperMenu::OnOk(int32_t code) {
  if (pending.hit == nullptr) return;
  pending.hit->SetFocused(1, 0);
  if (code != kDecide) return;
  GameMain* main = Main();
  if (step != kTemperConfirm || main == nullptr) {
    PlayWindowSound(kDecideSound);
    return;
  }
  // The result must become a new copy: without a free extra record nothing
  // is taken.
  if (FreeExtraSlots(*main) == 0) {
    ShopRefuse(kNoRoomText);
    ChooseEquipment();
    return;
  }
  PlayWindowSound(kDecideSound);
  char text[kTextBytes];
  bool yes = true;
  // A worn material gets a question of its own first. A no to either question skips Temper, so
  // nothing has been taken.
  if (materialMark != 0) {
    StrFormat(text, sizeof text, GetText(kWornMaterialText), ShopItemName(material));
    yes = Ask(main, text);
  }
  if (yes) {
    StrFormat(text, sizeof text, GetText(kConfirmText), ShopItemName(equipment), TemperCost(equipment));
    yes = Ask(main, text);
  }
  if (yes) Temper(main);
  // After a no the piece is still stored and the cursor returns to it; after Temper it is -1 and
  // there is no piece to return to.
  ChooseEquipment();
}

// The outputs are written only when a wearer is found. The search stops at the first match, so one
// call frees one copy even if several members wear the item.
bool CKrQuiShopTemperMenu::TakeOff(GameMain* main, int32_t item, int32_t* member, bool* armour) {
  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    for (int32_t slot = 0; slot < 2; ++slot) {
      if (main->members[m].equipIds[slot] != item) continue;
      if (slot == 0) {
        main->SetEquipWeapon(m, -1, 0, 0);
      } else {
        main->SetEquipArmor(m, -1, 0, 0);
      }
      *member = m;
      *armour = slot == 1;
      return true;
    }
  }
  return false;
}

void CKrQuiShopTemperMenu::Temper(GameMain* main) {
  int32_t member = -1;
  bool armour = false;
  // A worn material has to be back in the inventory before ConsumeItem can take it. The member
  // found here is not used later.
  if (materialMark != 0) TakeOff(main, material, &member, &armour);
  PlayWindowSound(kTemperSound);
  // A price below 0 (negative levels, or a product that wraps) adds money,
  // held within the limit as buying holds it.
  SetShopMoney(*main, money, int64_t{main->PartyMoney} - TemperCost(equipment));
  main->ConsumeItem(material, 1);

  const ItemRecord* preview = main->GetItemRecord(kPreviewItemFirst);
  // The result is copied by value before the piece is consumed and a new record added, so changes
  // to the item data cannot alter it.
  const ItemRecord result = preview != nullptr ? *preview : ItemRecord{};
  // TakeOff runs only for a worn piece and overwrites member and armour with its wearer and slot,
  // which the re-equipping below relies on.
  const bool worn = equipmentMark != 0 && TakeOff(main, equipment, &member, &armour);
  main->ConsumeItem(equipment, 1);
  // The returned number is one above the new id, so 0 becomes -1 and the steps that need a new
  // item are skipped.
  const int32_t created = main->AddExtraItem(result, 0) - 1;
  if (created >= 0) {
    if (main->GetItemUpgradeTotal(created) >= kAllLevelsAtNine) main->QueueAchievement12();
    if (worn && armour) main->SetEquipArmor(member, created, 1, 0);
    if (worn && !armour) main->SetEquipWeapon(member, created, 1, 0);
  }
  // Both ids now name used-up items, so they are forgotten before ChooseEquipment would use them
  // as a cursor.
  equipment = -1;
  material = -1;
  equipmentMark = 0;
  equipmentCategory = -1;
  materialCategory = -1;
}

void RegisterShopTemperClasses() {
  RegisterMenuClass(41, &MakeMenuWindow<CKrQuiShopTemperMenu>);
  RegisterMenuClass(42, &MakeMenuWindow<CKrQuiShopTemperMenuSub>);
}
