/*
 * Sells owned items: it lists what the inventory holds and may sell, prices a chosen count, and
 * trades goods for money. The screen derives from the buying screen and overrides its hooks:
 * OnCursorItem feeds the money panel, Price and PriceCaption describe the deal, Pay moves money
 * and items, and Deliver refreshes the list. The list is filled from the inventory, so Deliver
 * must follow Pay for a sold-out item to drop out.
 */
#include "menu/shop_sell.h"

#include <algorithm>
#include <cstdint>

#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "core/table/item_table.h"
#include "core/table/text_db.h"
#include "game/scene/game_main.h"
#include "menu/item_list.h"
#include "menu/menu_parts.h"
#include "menu/shop_parts.h"
#include "ui/menu_factory.h"
#include "ui/window_game.h"

namespace {

constexpr int32_t kSellSound = 12;
constexpr int32_t kSellManyText = 196;
constexpr int32_t kSellOneText = 197;
constexpr int32_t kSellPrice = 3;
constexpr int32_t kSellListMode = 1;
constexpr int32_t kListedEntries = 2000;
constexpr int32_t kSubDataBytes = 12;

GameMain* Main() { return MenuGameMain(); }

int32_t SalePrice(int32_t item) {
  const GameMain* main = Main();
  return main != nullptr ? main->GetItemPrice(item, kSellPrice) : 0;
}

// A costly item sold many at once: the total stops at the largest price
// instead of overflowing (the money it pays stops at its limit anyway).
int32_t SaleTotal(int32_t item, int32_t count) {
  // The product is formed in 64 bits before the clamp: 999 items at 3000000 give 2997000000, which
  // comes back as 2147483647.
  return static_cast<int32_t>(std::min<int64_t>(int64_t{SalePrice(item)} * count, INT32_MAX));
}

}  // namespace

void CKrQuiShopSellMenuSub::FillList(int32_t c) {
  const GameMain* main = Main();
  if (itemList == nullptr || main == nullptr) return;
  // The array has room for one id per entry scanned, so added cannot pass its end. If the
  // allocation fails, the loop is skipped and the list is set empty.
  auto* ids = static_cast<int32_t*>(MemAllocBack(kListedEntries * 4u, "tmplist"));
  int32_t added = 0;
  const int32_t bit = ShopCategoryBit(c);
  for (int32_t n = 0; ids != nullptr && n < kListedEntries; ++n) {
    const ItemSortEntry* entry = main->GetItemSortEntry(n);
    if (entry == nullptr) break;
    const int32_t id = entry->id;
    if (main->GetItemCount(id) == 0 || main->IsItemSellable(id) == 0) continue;
    if (bit != 0 && main->GetItemCategory(id) != bit) continue;
    ids[added++] = id;
  }
  ListSubData sub;
  sub.listMode = kSellListMode;
  sub.referenceValue = -1;
  sub.compareItem = -1;
  itemList->SetList(ids, nullptr, added, &sub, kSubDataBytes);
  if (ids != nullptr) MemFree(ids);
}

void CKrQuiShopSellMenuSub::Rebuild() {
  if (itemList == nullptr) return;
  int32_t entry = -1;
  // The position is read before the refill replaces the list, and only when a row has the focus;
  // topEntry 5 with cursorRow 4 is entry 7.
  if (itemList->focus != nullptr && itemList->focus->GetFocusCount() != 0)
    entry = itemList->topEntry + itemList->cursorRow - 2;
  if (tab != nullptr) {
    tab->SetupTabs(-1, -1);
    category = tab->CurrentCategory();
  }
  FillList(category);
  // If the cursor was on entry 7 and the new list holds 7 entries, it goes to 6. An empty list or
  // no focused row gives 0.
  const int32_t k = entry < 0 || itemList->entryCount == 0 ? 0 : std::min(entry, itemList->entryCount - 1);
  itemList->SetCursorToEntry(k, 1);
}

void CKrQuiShopSellMenu::BindParts() {
  CKrQuiShopBuyMenu::BindParts();
  sellMenu = BindPart<CKrQuiShopSellMenuSub>(this, "SELLMENU");
}

void CKrQuiShopSellMenu::OnCursorItem(int32_t item) {
  // The owned count is the inventory's alone: what is sold comes from there.
  if (itemNum != nullptr && item >= 0) itemNum->SetItem(item, 0);
  if (money == nullptr) return;
  money->price = item >= 0 ? SalePrice(item) : 0;
  money->UpdateTexts();
}

void CKrQuiShopSellMenu::CheckQuantity(int32_t item) {
  const GameMain* main = Main();
  if (main == nullptr) return;
  StartQuantity(main->GetItemCount(item));
}

int32_t CKrQuiShopSellMenu::Price(int32_t item, int32_t count) { return SaleTotal(item, count); }

void CKrQuiShopSellMenu::PriceCaption(char* text, int32_t bytes, int32_t item, int32_t count, int32_t* sound) {
  const int32_t price = SalePrice(item);
  if (count > 1) {
    StrFormat(text, static_cast<size_t>(bytes), GetText(kSellManyText), ShopItemName(item), count,
              SaleTotal(item, count));
  } else {
    StrFormat(text, static_cast<size_t>(bytes), GetText(kSellOneText), ShopItemName(item), price);
  }
  *sound = kSellSound;
}

void CKrQuiShopSellMenu::Pay(int32_t item, int32_t count) {
  GameMain* main = Main();
  if (main == nullptr) return;
  // The sum is built in 64 bits from the single price, not from SaleTotal, so it is still exact
  // when SetMoney receives it.
  SetMoney(int64_t{main->PartyMoney} + int64_t{SalePrice(item)} * count);
  main->CheckAchievement13();
  main->ConsumeItem(item, count);
}

void CKrQuiShopSellMenu::Deliver(GameMain*, int32_t, int32_t) {
  if (sellMenu != nullptr) sellMenu->Rebuild();
  ResetMode();
}

// referenceValue is not written, so it stays as the caller set it.
void CKrQuiShopSellMenu::GetListSubData(ListSubData* out) const {
  out->listMode = kSellListMode;
  out->compareItem = -1;
}

void RegisterShopSellClasses() {
  RegisterMenuClass(37, &MakeMenuWindow<CKrQuiShopSellMenu>);
  RegisterMenuClass(38, &MakeMenuWindow<CKrQuiShopSellMenuSub>);
}
