/*
 * Runs the shop screens that buy items or mix them from materials. A list part filters the current
 * shop's table by tab category and fills the item list. The screen's update watches the cursor and
 * the decided item, then moves through browsing, quantity and equip choice. Keys and pointer
 * presses gather in one pending record, which the update acts on and then empties. Confirming a
 * quantity pays first, then delivers, then offers the equip step if a party member can wear the
 * item. Mixing reuses this flow through virtual methods, changing the price, the limits, the
 * payment and the panes shown.
 */
#include "menu/shop_buy.h"

#include <algorithm>
#include <cstdio>

#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "core/table/item_table.h"
#include "core/table/text_db.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "menu/chara_status.h"
#include "menu/item_list.h"
#include "menu/menu_parts.h"
#include "ui/menu_factory.h"
#include "ui/window_game.h"

namespace {

constexpr int32_t kDecide = 3;
constexpr int32_t kDecideSound = 0;
constexpr int32_t kBackSound = 1;
constexpr int32_t kRefuseSound = 6;
constexpr int32_t kBuySound = 12;
constexpr int32_t kMixSound = 14;
constexpr int32_t kEquipSound = 13;
constexpr int32_t kNoMoneyText = 200;
constexpr int32_t kNoMaterialText = 198;
constexpr int32_t kNoRoomText = 193;
constexpr int32_t kNoRoomMixText = 199;
constexpr int32_t kBuyManyText = 194;
constexpr int32_t kBuyOneText = 195;
constexpr int32_t kMixManyText = 117;
constexpr int32_t kMixOneText = 118;
constexpr int32_t kMixCountText = 119;
constexpr int32_t kMixServiceText = 172;
constexpr int32_t kBuyPrice = 2;
constexpr int32_t kMixPrice = 5;
// Stands in for the money limit when the price is 0, where dividing the money by the price is
// impossible.
constexpr int32_t kNoPriceLimit = 999;
constexpr int32_t kBoostAttr = 45;
constexpr int32_t kBuyListMode = 0;
// The mixing kind is added to this, so kinds 0 to 4 give list modes 3 to 7.
constexpr int32_t kMixListMode = 3;
constexpr int32_t kMixKinds = 5;
constexpr int32_t kFirstStatusPart = CKrQuiShopCharaList::kFirstStatusPart;
constexpr int32_t kSubDataBytes = 12;
constexpr int32_t kTextBytes = 512;
constexpr float kHiddenAlpha = 0.001f;

GameMain* Main() { return MenuGameMain(); }

// Without a main object the party counts as having 0, so anything with a price is refused.
int32_t Money() {
  const GameMain* main = Main();
  return main != nullptr ? static_cast<int32_t>(main->PartyMoney) : 0;
}

// The service bit of a mixing kind; 0 outside 0..4.
int32_t MixServiceBit(int32_t kind) { return kind >= 0 && kind < kMixKinds ? 8 << kind : 0; }

void ShowSoft(CKrQuiWindowBase* w, int32_t on) {
  if (w != nullptr) w->Show(on, 0, 1);
}

}  // namespace

// The item id is itself the index into the recipe table. The result points into the game's own
// table, so it is not the caller's to free.
const MixRecipe* ShopRecipe(int32_t item) {
  const CGame* game = GetWindowGame();
  if (game == nullptr || game->mixes.recipes == nullptr || item < 0 || item >= kMixRecipeCount) return nullptr;
  return &game->mixes.recipes[item];
}

// A record with id -1 is a free slot. Ids without a record are not counted, as nothing could be
// stored there.
int32_t FreeExtraSlots(const GameMain& main) {
  int32_t free = 0;
  for (int32_t id = kCatalogueItemCount; id < kExtraItemLimit; ++id) {
    const ItemRecord* r = main.GetItemRecord(id);
    if (r != nullptr && r->id == -1) ++free;
  }
  return free;
}

// ---- the list parts -----------------------------------------------------------------------

void CKrQuiShopBuyMenuSub::BindListParts() {
  // The list and the tab are bound before the first fill, because FillList needs the list and the
  // starting category comes from the tab. FillList is virtual and calls the other virtual methods,
  // so a derived class has to set the state those read before coming here.
  itemList = BindPart<CKrQuiItemListMenu>(this, "ITEMLIST");
  tab = BindPart<CKrQuiShopTab>(this, "TAB");
  category = tab != nullptr ? tab->CurrentCategory() : 0;
  FillList(category);
}

void CKrQuiShopBuyMenuSub::BindParts() {
  CKrQuiWindowBase::BindParts();
  BindListParts();
}

int32_t CKrQuiShopBuyMenuSub::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                     float clipTop, float clipRight, float clipBottom, int32_t extra) {
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Parts of a released or closing window may be gone already.
  if (r != 0 || deleteMark != 0) return r;
  // The list is rebuilt only when the tab's category differs from the one last filled, not on each
  // update.
  if (tab != nullptr && tab->CurrentCategory() != category) {
    category = tab->CurrentCategory();
    FillList(category);
  }
  return r;
}

bool CKrQuiShopBuyMenuSub::IsOffered(const ShopEntry& entry) const {
  const GameMain* main = Main();
  return main != nullptr && ShopEntryHolds(*main, entry);
}

// Leaves referenceValue alone; the callers set it to -1 beforehand. An override has to fill both
// fields written here.
void CKrQuiShopBuyMenuSub::GetListSubData(ListSubData* out) const {
  out->listMode = kBuyListMode;
  out->compareItem = -1;
}

// This and GetEntryCount have to describe the same table, since FillList walks the one up to the
// count given by the other.
const ShopEntry* CKrQuiShopBuyMenuSub::GetEntries(const ShopRecord& shop) const { return shop.Goods(); }
int32_t CKrQuiShopBuyMenuSub::GetEntryCount(const ShopRecord& shop) const { return shop.GoodsCount(); }

// Collects the ids of matching entries in a temporary array and passes them to the item list. If a
// part, the shop or the main object is absent, the list is left as it was.
void CKrQuiShopBuyMenuSub::FillList(int32_t c) {
  const ShopRecord* shop = CurrentShop();
  const GameMain* main = Main();
  if (itemList == nullptr || shop == nullptr || main == nullptr) return;
  const ShopEntry* entries = GetEntries(*shop);
  const int32_t count = entries != nullptr ? GetEntryCount(*shop) : 0;
  // Sized for the whole table, the most that can match, at 4 bytes an id. With no entries nothing
  // is allocated and the list receives a null array with count 0.
  auto* ids = count > 0 ? static_cast<int32_t*>(MemAllocBack(static_cast<uint32_t>(count) * 4u, "tmplist")) : nullptr;
  int32_t added = 0;
  const int32_t bit = ShopCategoryBit(c);
  if (ids != nullptr) {
    for (int32_t i = 0; i < count; ++i) {
      // A category outside the valid range has bit 0 and matches nothing. Otherwise the item's
      // category has to equal the tab's bit exactly.
      if (bit != 0 && IsOffered(entries[i]) && main->GetItemCategory(entries[i].ItemId()) == bit)
        ids[added++] = entries[i].ItemId();
    }
  }
  ListSubData sub;
  sub.referenceValue = -1;
  GetListSubData(&sub);
  itemList->SetList(ids, nullptr, added, &sub, kSubDataBytes);
  // The array lives only until here, so the item list may not hold on to its address after
  // SetList.
  if (ids != nullptr) MemFree(ids);
}

void CKrQuiShopMixMenuSub::BindParts() {
  // Has to come before BindListParts: the first fill already calls IsOffered and GetListSubData,
  // and both read the kind.
  kind = params.partValue;
  CKrQuiWindowBase::BindParts();
  BindListParts();
  // Uses the same number as the list mode, 3 plus the kind. If this changes the tab's current
  // category, the next Update notices the difference and refills the list.
  if (tab != nullptr) tab->SetupTabs(kind + 3, -1);
}

bool CKrQuiShopMixMenuSub::IsOffered(const ShopEntry& entry) const {
  const GameMain* main = Main();
  if (main == nullptr || !ShopEntryHolds(*main, entry)) return false;
  const int32_t bit = MixServiceBit(kind);
  // A service word of 0 suits any mixing kind; otherwise it has to be this kind's bit alone. For
  // kind 2 the bit is 8 << 2 = 32, so words 0 and 32 pass while 8 is dropped.
  if (entry.ServiceWord() != 0 && entry.ServiceWord() != bit) return false;
  if (bit == kShopMix2 && entry.ItemId() >= 0) {
    // The second service offers only what the first material is there for.
    const MixRecipe* recipe = ShopRecipe(entry.ItemId());
    if (recipe == nullptr || main->GetItemCount(recipe->items[0]) <= 0) return false;
  }
  return true;
}

void CKrQuiShopMixMenuSub::GetListSubData(ListSubData* out) const {
  out->listMode = kMixListMode + kind;
  out->compareItem = -1;
}

const ShopEntry* CKrQuiShopMixMenuSub::GetEntries(const ShopRecord& shop) const { return shop.Recipes(); }
int32_t CKrQuiShopMixMenuSub::GetEntryCount(const ShopRecord& shop) const { return shop.RecipeCount(); }

// ---- the materials pane -----------------------------------------------------------------------

void CKrQuiShopMixInfo::BindParts() {
  // Material parts are found by names numbered from 1, while the arrays start at 0: MATNAME1 and
  // MATNUM1 go to index 0.
  CKrQuiWindowBase::BindParts();
  itemName = FindByName("ITEMNAME", 0);
  for (int32_t n = 0; n < kMaterials; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "MATNAME%d", n + 1);
    materialNames[n] = FindByName(name, 0);
    std::snprintf(name, sizeof name, "MATNUM%d", n + 1);
    materialCounts[n] = FindByName(name, 0);
  }
}

// Remembers the item for Draw, then rewrites all the texts. An item of -1 or one without a recipe
// blanks the pane, so nothing of the previous item stays behind.
void CKrQuiShopMixInfo::SetItem(int32_t item, int32_t quantity) {
  shownItem = item;
  auto put = [](CKrQuiWindowBase* w, const char* text) {
    if (w != nullptr) w->SetText(text);
  };
  const MixRecipe* recipe = item >= 0 ? ShopRecipe(item) : nullptr;
  if (recipe == nullptr) {
    put(itemName, "");
    for (int32_t n = 0; n < kMaterials; ++n) {
      put(materialNames[n], "");
      put(materialCounts[n], "");
    }
    return;
  }
  char line[kTextBytes];
  // The text with a count is used from two pieces up; a single piece shows just the item's name.
  if (quantity < 2) {
    put(itemName, ShopItemName(item));
  } else {
    StrFormat(line, GetText(kMixCountText), ShopItemName(item), quantity);
    put(itemName, line);
  }
  const GameMain* main = Main();
  for (int32_t n = 0; n < kMaterials; ++n) {
    const int32_t material = recipe->items[n];
    const int32_t count = recipe->counts[n];
    // A recipe may use fewer than four materials. Unused places are blanked, as they may still
    // show the previous recipe.
    if (material < 0 || count < 1) {
      put(materialNames[n], "");
      put(materialCounts[n], "");
      continue;
    }
    const int32_t owned = main != nullptr ? main->GetItemCount(material) : 0;
    put(materialNames[n], ShopItemName(material));
    // Shows the owned amount against the need for the whole quantity, while the number after #
    // depends on the need for one piece. With 2 needed per piece, 7 owned and quantity 3, the text
    // is "#999c  7/  6".
    StrFormat(line, "#%dc%3d/%3d", count > owned ? 900 : 999, owned,
              static_cast<int32_t>(static_cast<int64_t>(count) * quantity));
    put(materialCounts[n], line);
  }
}

// Adds the material icons after the window's own drawing. They are looked up afresh from
// shownItem, so SetItem stores no icon data.
void CKrQuiShopMixInfo::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  CKrQuiWindowBase::Draw(graphics, tex, text);
  GameMain* main = Main();
  const MixRecipe* recipe = shownItem >= 0 ? ShopRecipe(shownItem) : nullptr;
  // Icons are drawn directly rather than as child parts, so this method itself has to leave them
  // out while the pane is hidden or its drawing is pending.
  if (main == nullptr || recipe == nullptr || alpha < kHiddenAlpha || drawPending != 0) return;
  for (int32_t n = 0; n < kMaterials; ++n) {
    const CKrQuiWindowBase* label = materialNames[n];
    const ItemRecord* record = recipe->counts[n] >= 1 ? main->GetItemRecord(recipe->items[n]) : nullptr;
    if (label == nullptr || record == nullptr) continue;
    // The icon hangs off the name label, 48 to its left and 4 above, and so moves with it. A label
    // with x 60 and screen x 100 puts the icon at 112.
    const float x = label->params.x + label->screenX - 48.0f;
    const float y = label->params.y + label->screenY - 4.0f;
    main->DrawItemIcon(record->iconNo, static_cast<int32_t>(x), static_cast<int32_t>(y), alpha, 3.0f, colour, 0);
  }
}

// ---- the buy screen ---------------------------------------------------------------------------

void CKrQuiShopBuyMenu::BindParts() {
  CKrQuiWindowBase::BindParts();
  itemList = BindPart<CKrQuiItemListMenu>(this, "ITEMLIST");
  itemCaption = BindPart<CKrQuiItemCaption>(this, "ITEMCAPTION");
  charaList = BindPart<CKrQuiShopCharaList>(this, "CHARALIST");
  tab = BindPart<CKrQuiShopTab>(this, "TAB");
  itemNum = BindPart<CKrQuiShopItemNum>(this, "ITEMNUM");
  money = BindPart<CKrQuiShopMoney>(this, "MONEY");
  numSelect = FindByName("NUMSELECT", 0);
  drum = BindPart<CKrQuiShopDrumMenu>(this, "DRUM");
  itemButton = BindPart<CKrQuiItemListBtn>(this, "ITEMBTN");
  eqMenu = FindByName("EQMENU", 0);
  eqItemButton = BindPart<CKrQuiItemListBtn>(this, "EQITEMBTN");
}

void CKrQuiShopBuyMenu::Refresh() {
  ShowPart(numSelect, 0, 1);
  ShowPart(eqMenu, 0, 1);
  // No item has id -1, so the first item under the cursor counts as a change and fills the detail
  // panes.
  cursorItem = -1;
  ResetMode();
  CKrQuiWindowBase::Refresh();
}

// The list can report a cursor item while no row holds the focus, so callers test this before
// showing details or a price.
bool CKrQuiShopBuyMenu::ListRowFocused() const {
  return itemList != nullptr && itemList->focus != nullptr && itemList->focus->GetFocusCount() != 0;
}

// The order matters: child parts update first, then keys are gathered, the current step is
// handled, and finally back and OK are carried out. The steps before OK may rewrite the pending
// input, as the equip step does.
int32_t CKrQuiShopBuyMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                  float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Parts of a released or closing window may be gone already.
  if (r != 0 || deleteMark != 0) return r;
  const bool keyHandled = ShopScreenKeys(this, &pending, tab, step != kShopBrowsing, &cursorItem);

  // The price follows the drum on each update. In the mixing screens Price also refreshes the
  // materials pane for that quantity.
  if (step == kShopQuantity && money != nullptr) {
    money->price = Price(chosenItem, drum != nullptr ? drum->Value() : 1);
    money->UpdateTexts();
  }
  // Pressing a member's status part moves the focus there, and a decide on it is turned into an OK
  // press. The focus has to move first, because EquipChosen finds the member through it. Part
  // kFirstStatusPart + 2, for example, is slot 2.
  if (step == kShopEquipChoice && pending.partId >= kFirstStatusPart &&
      pending.partId < kFirstStatusPart + CKrQuiShopCharaList::kSlots && charaList != nullptr) {
    CKrQuiWindowBase* part = charaList->parts[pending.partId - kFirstStatusPart];
    if (part != nullptr) {
      charaList->focus = part;
      part->SetFocused(1, 0);
    }
    if (pending.code == kDecide) pending.Set(kOkPart, kDecide, FindById(kOkPart));
  }
  if (step == kShopBrowsing && itemList != nullptr) {
    int32_t c = itemList->GetCursorItem();
    if (c != cursorItem) {
      GameMain* main = Main();
      if (ListRowFocused()) {
        if (charaList != nullptr) charaList->SetItem(c, main != nullptr ? main->GetItemCategory(c) : 0, 0);
        if (itemCaption != nullptr) {
          itemCaption->mode = CKrQuiItemCaption::kModeItem;
          itemCaption->itemId = c;
        }
        if (itemNum != nullptr) itemNum->SetItem(c, 1);
      } else {
        // Recording -1 instead of the reported item keeps the two different, so this block runs
        // again on later updates and the details return once a row has the focus.
        c = -1;
        if (charaList != nullptr) charaList->SetItem(-1, 0, 0);
        if (itemCaption != nullptr) itemCaption->mode = CKrQuiItemCaption::kModeNone;
        if (itemNum != nullptr) itemNum->SetItem(-1, 1);
        if (money != nullptr) {
          money->price = 0;
          money->UpdateTexts();
        }
      }
      cursorItem = c;
      OnCursorItem(c);
    }
    if (!keyHandled) {
      // Taken over on browsing updates only, so the choice stays fixed through the quantity and
      // equip steps. A negative id means nothing was decided. The read is skipped when the keys
      // were already handled in this update.
      chosenItem = itemList->decidedId;
      if (chosenItem >= 0) CheckQuantity(chosenItem);
    }
  }
  if (pending.partId == kExitPart) OnBack(pending.code);
  if (pending.partId == kOkPart) OnOk(pending.code);
  TickSelection(1);
  // Emptied after use, so one press acts once.
  pending.Clear();
  return r;
}

CKrQuiWindowBase* CKrQuiShopBuyMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  return ShopOnPointer(this, &pending, regionId, event, state, value);
}

// The pressed part takes the focus whatever the code, but only a decide goes back. From the
// quantity or equip step this returns to browsing; from browsing it closes the screen. Leaving the
// equip step keeps the purchase, since payment and delivery come before it.
void CKrQuiShopBuyMenu::OnBack(int32_t code) {
  if (pending.hit != nullptr) pending.hit->SetFocused(1, 0);
  if (code != kDecide) return;
  PlayWindowSound(kBackSound);
  if (step == kShopBrowsing) {
    RequestClose();
  } else {
    ResetMode();
  }
}

// What OK does depends on the step: browsing only plays a sound, the quantity step asks and then
// buys, and the equip step equips.
void CKrQuiShopBuyMenu::OnOk(int32_t code) {
  if (pending.hit != nullptr) pending.hit->SetFocused(1, 0);
  if (code != kDecide) return;
  GameMain* main = Main();
  if (step == kShopBrowsing || main == nullptr) {
    PlayWindowSound(kDecideSound);
    return;
  }
  if (step == kShopQuantity) {
    quantity = drum != nullptr ? drum->Value() : 1;
    PlayWindowSound(kDecideSound);
    char text[kTextBytes];
    int32_t sound = kBuySound;
    // Only builds the question and picks the sound; nothing is paid yet. The sound is held back
    // until the answer is yes.
    PriceCaption(text, kTextBytes, chosenItem, quantity, &sound);
    // An answer of 0 returns with money, items and step untouched, so the player is still at the
    // drum.
    if (main->ShowSystemDialog(text, nullptr, nullptr, 0, 1, 7, 0, 0, 10, 0, 0, 0) == 0) return;
    PlayWindowSound(sound);
    Pay(chosenItem, quantity);
    Deliver(main, chosenItem, quantity);
    return;
  }
  // Who equips: the status part that holds the list's focus.
  EquipChosen(main);
}

// Gives the items one by one, then looks for a member who can equip them. It sets the next step
// itself: equip choice if someone can, otherwise browsing.
void CKrQuiShopBuyMenu::Deliver(GameMain* main, int32_t item, int32_t count) {
  for (int32_t n = 0; n < count; ++n) {
    if (item >= kCatalogueItemCount) {
      const ItemRecord* record = main->GetItemRecord(item);
      // Items beyond the catalogue have a record of their own, so each piece is added as a
      // separate copy. That is why LimitByExtraSlots restricts their quantity.
      if (record != nullptr) main->AddExtraItem(ItemRecord(*record), 0);
    } else {
      main->GainItem(item);
    }
  }
  if (const ItemRecord* record = main->GetItemRecord(item)) {
    for (const ItemAttr& a : record->attrs) {
      if (a.kind == kBoostAttr && a.value == main->ActiveFieldItem) main->heldItemFlag = 1;
    }
  }
  for (int32_t slot = 0; slot < CKrQuiShopCharaList::kSlots; ++slot) {
    // The party order stores members from 1, with 0 for an empty slot. A value of 3 means member
    // 2, and 0 becomes -1 and is skipped.
    const int32_t member = main->PartyOrder[slot] - 1;
    if (member >= 0 && main->CanEquip(member, item, UINT32_MAX) == 1) {
      EnterEquipChoice();
      return;
    }
  }
  ResetMode();
}

// Finds the slot by comparing the focused part with the status parts, then takes the member from
// that part. A refusal leaves the equip step open, so another member can be picked.
void CKrQuiShopBuyMenu::EquipChosen(GameMain* main) {
  const int32_t category = main->GetItemCategory(chosenItem);
  int32_t slot = -1;
  if (charaList != nullptr && charaList->focus != nullptr) {
    for (int32_t i = 0; i < CKrQuiShopCharaList::kSlots; ++i) {
      if (charaList->parts[i] == charaList->focus) slot = i;
    }
  }
  CKrQuiCharaStatus* part = slot >= 0 ? charaList->parts[slot] : nullptr;
  if (part == nullptr || !part->CanAcceptInput()) {
    PlayWindowSound(kRefuseSound);
    return;
  }
  PlayWindowSound(kEquipSound);
  const int32_t member = part->member;
  // The item's category decides which kind of equipment is set: 1 is a weapon, 2 armour and 4 an
  // accessory.
  if (category == 1) main->SetEquipWeapon(member, chosenItem, 1, 0);
  if (category == 2) main->SetEquipArmor(member, chosenItem, 1, 0);
  if (category == 4) main->SetEquipAccessory(member, chosenItem, 0, 1, 0);
  ResetMode();
}

// The common way back to browsing, used on refresh, on back, after equipping and after a delivery
// nobody can wear. It undoes what both other steps change, so anything they newly show or hide
// needs its counterpart here.
void CKrQuiShopBuyMenu::ResetMode() {
  step = kShopBrowsing;
  if (charaList != nullptr) {
    charaList->SetEnabled(0, 1, 1);
    charaList->SetActive(1, 0, 1);
  }
  ShowSoft(itemList, 1);
  ShowSoft(tab, 1);
  ShowSoft(money, 1);
  ShowSoft(numSelect, 0);
  ShowSoft(eqMenu, 0);
  if (money != nullptr) money->Lower();
}

// Swaps the list and tab for the quantity part and raises the money part, which ResetMode lowers
// again. chosenItem has to be set before this, since the item button shows it.
void CKrQuiShopBuyMenu::EnterQuantity() {
  step = kShopQuantity;
  quantity = 1;
  ShowSoft(numSelect, 1);
  ShowSoft(itemList, 0);
  ShowSoft(tab, 0);
  if (money != nullptr) money->Raise();
  if (charaList != nullptr) charaList->SetActive(0, 0, 1);
  if (itemButton != nullptr) {
    ListSubData sub;
    sub.referenceValue = -1;
    GetListSubData(&sub);
    // The address of a local variable is passed, so the data behind it is valid only during this
    // call.
    itemButton->SetItem(chosenItem, 0, reinterpret_cast<intptr_t>(&sub), kSubDataBytes);
  }
  if (charaList != nullptr) charaList->SetEnabled(0, 1, 1);
}

// Follows the quantity step, so the list and tab are already hidden and only the quantity and
// money parts still have to go.
void CKrQuiShopBuyMenu::EnterEquipChoice() {
  step = kShopEquipChoice;
  ShowSoft(numSelect, 0);
  ShowSoft(money, 0);
  ShowSoft(eqMenu, 1);
  if (charaList != nullptr) charaList->SetActive(1, 0, 1);
  if (eqItemButton != nullptr) eqItemButton->SetItem(chosenItem, 0, 0, 0);
  if (charaList != nullptr) charaList->SetEnabled(1, 1, 1);
}

void CKrQuiShopBuyMenu::SetMoney(int64_t amount) {
  if (GameMain* main = Main()) SetShopMoney(*main, money, amount);
}

// Shows the price of one piece, or 0 when no row has the focus.
void CKrQuiShopBuyMenu::OnCursorItem(int32_t item) {
  const GameMain* main = Main();
  if (money == nullptr) return;
  money->price = ListRowFocused() && main != nullptr ? main->GetItemPrice(item, kBuyPrice) : 0;
  money->UpdateTexts();
}

void CKrQuiShopBuyMenu::Refuse(int32_t text) { ShopRefuse(text); }

// Catalogue items keep the given limit. For the others each piece takes one free slot, so a limit
// of 99 with 3 free slots becomes 3.
int32_t CKrQuiShopBuyMenu::LimitByExtraSlots(int32_t item, int32_t limit) {
  const GameMain* main = Main();
  if (item < kCatalogueItemCount || main == nullptr) return limit;
  return std::min(limit, FreeExtraSlots(*main));
}

void CKrQuiShopBuyMenu::StartQuantity(int32_t limit) {
  if (drum != nullptr) drum->Start(1, limit, 1.0f);
  PlayWindowSound(kDecideSound);
  EnterQuantity();
}

// Finds out how many pieces can be bought and opens the drum, or refuses. Money is tested before
// room, so a party short of both is told about the money.
void CKrQuiShopBuyMenu::CheckQuantity(int32_t item) {
  const GameMain* main = Main();
  if (main == nullptr) return;
  const int32_t price = main->GetItemPrice(item, kBuyPrice);
  const int32_t held = Money();
  if (held < price) {
    Refuse(kNoMoneyText);
    return;
  }
  const int32_t byMoney = price > 0 ? held / price : kNoPriceLimit;
  // Goods with a record of their own need a free extra slot each: without
  // one the purchase is refused before anything is paid.
  const int32_t room = LimitByExtraSlots(item, main->GetItemRoom(item));
  if (room < 1) {
    Refuse(kNoRoomText);
    return;
  }
  // Both values are at least 1 here, so the drum has a valid range. With 1000 held, a price of 300
  // and room for 2, the money allows 3 and the drum stops at 2.
  StartQuantity(std::min(byMoney, room));
}

int32_t CKrQuiShopBuyMenu::Price(int32_t item, int32_t count) {
  const GameMain* main = Main();
  return main != nullptr ? main->GetItemPrice(item, kBuyPrice) * count : 0;
}

void CKrQuiShopBuyMenu::PriceCaption(char* text, int32_t bytes, int32_t item, int32_t count, int32_t* sound) {
  const GameMain* main = Main();
  const int32_t price = main != nullptr ? main->GetItemPrice(item, kBuyPrice) : 0;
  if (count > 1) {
    // The arguments are name, count and total, in the order the text's placeholders need; the text
    // for one piece takes only the name and price.
    StrFormat(text, static_cast<size_t>(bytes), GetText(kBuyManyText), ShopItemName(item), count, price * count);
  } else {
    StrFormat(text, static_cast<size_t>(bytes), GetText(kBuyOneText), ShopItemName(item), price);
  }
  *sound = kBuySound;
}

// The money is read again at payment and the sum is done in 64 bits. Holding 1000 and buying 5 at
// 30 leaves 850.
void CKrQuiShopBuyMenu::Pay(int32_t item, int32_t count) {
  const GameMain* main = Main();
  if (main == nullptr) return;
  SetMoney(int64_t{Money()} - int64_t{main->GetItemPrice(item, kBuyPrice)} * count);
}

void CKrQuiShopBuyMenu::GetListSubData(ListSubData* out) const {
  out->listMode = kBuyListMode;
  out->compareItem = -1;
}

// ---- the mixing screens -----------------------------------------------------------------------

void CKrQuiShopMixMenu::BindParts() {
  CKrQuiShopBuyMenu::BindParts();
  mixInfo = BindPart<CKrQuiShopMixInfo>(this, "MIXINFO");
  mixMenu = BindPart<CKrQuiShopMixMenuSub>(this, "MIXMENU");
}

int32_t CKrQuiShopMixMenu::Kind() const { return mixMenu != nullptr ? mixMenu->kind : 0; }

// While browsing, the materials pane is shown in place of the party's status list.
// EnterEquipChoice swaps them the other way round.
void CKrQuiShopMixMenu::ResetMode() {
  CKrQuiShopBuyMenu::ResetMode();
  ShowSoft(mixInfo, 1);
  ShowSoft(charaList, 0);
}

void CKrQuiShopMixMenu::EnterQuantity() {
  CKrQuiShopBuyMenu::EnterQuantity();
  ShowSoft(mixInfo, 1);
  ShowSoft(charaList, 0);
}

void CKrQuiShopMixMenu::EnterEquipChoice() {
  CKrQuiShopBuyMenu::EnterEquipChoice();
  ShowSoft(mixInfo, 0);
  ShowSoft(charaList, 1);
  if (charaList != nullptr) {
    charaList->SetActive(1, 0, 1);
    charaList->SetEnabled(1, 0, 1);
  }
}

void CKrQuiShopMixMenu::OnCursorItem(int32_t item) {
  const GameMain* main = Main();
  const bool row = ListRowFocused();
  if (money != nullptr) {
    money->price = row && main != nullptr ? main->GetItemPrice(item, kMixPrice) : 0;
    money->UpdateTexts();
  }
  // Without a focused row the item passed is -1, which blanks the materials pane.
  if (mixInfo != nullptr) mixInfo->SetItem(row ? item : -1, 1);
}

// Money is tested first, then materials, then room, and the first shortage decides the notice. An
// item without a recipe is limited by money and room alone.
void CKrQuiShopMixMenu::CheckQuantity(int32_t item) {
  const GameMain* main = Main();
  if (main == nullptr) return;
  const int32_t price = main->GetItemPrice(item, kMixPrice);
  const int32_t held = Money();
  if (held < price) {
    Refuse(kNoMoneyText);
    return;
  }
  const MixRecipe* recipe = ShopRecipe(item);
  int32_t n = price > 0 ? held / price : kNoPriceLimit;
  for (int32_t m = 0; recipe != nullptr && m < CKrQuiShopMixInfo::kMaterials; ++m) {
    // Skipping unused places also keeps a count of 0 out of the division below.
    if (recipe->items[m] < 0 || recipe->counts[m] <= 0) continue;
    const int32_t owned = main->GetItemCount(recipe->items[m]);
    if (owned < recipe->counts[m]) {
      Refuse(kNoMaterialText);
      return;
    }
    // The scarcest material sets the limit. Needing 2 with 7 owned allows 3 pieces; a second
    // material needing 1 with 2 owned brings it down to 2.
    n = std::min(n, owned / recipe->counts[m]);
  }
  const int32_t room = LimitByExtraSlots(item, main->GetItemRoom(item));
  if (room < 1) {
    Refuse(kNoRoomMixText);
    return;
  }
  StartQuantity(std::min(n, room));
}

// Besides giving the price, this updates the materials pane, which is how the amounts follow the
// drum while Update calls it in the quantity step.
int32_t CKrQuiShopMixMenu::Price(int32_t item, int32_t count) {
  if (mixInfo != nullptr) mixInfo->SetItem(item, count);
  const GameMain* main = Main();
  return main != nullptr ? main->GetItemPrice(item, kMixPrice) * count : 0;
}

void CKrQuiShopMixMenu::PriceCaption(char* text, int32_t bytes, int32_t item, int32_t count, int32_t* sound) {
  const int32_t kind = Kind();
  // Kinds 1 to 4 use the four texts after the base one, so kind 3 takes text 175. Kind 0 and
  // anything else use 172.
  const char* service = GetText(kMixServiceText + (kind >= 1 && kind <= 4 ? kind : 0));
  if (count > 1) {
    StrFormat(text, static_cast<size_t>(bytes), GetText(kMixManyText), ShopItemName(item), count, service);
  } else {
    StrFormat(text, static_cast<size_t>(bytes), GetText(kMixOneText), ShopItemName(item), service);
  }
  *sound = kMixSound;
}

// Takes the money, then the materials for the whole quantity: 2 per piece for 3 pieces consumes 6.
// CheckQuantity has already limited the quantity to what is owned.
void CKrQuiShopMixMenu::Pay(int32_t item, int32_t count) {
  GameMain* main = Main();
  if (main == nullptr) return;
  SetMoney(int64_t{Money()} - int64_t{main->GetItemPrice(item, kMixPrice)} * count);
  const MixRecipe* recipe = ShopRecipe(item);
  for (int32_t m = 0; recipe != nullptr && m < CKrQuiShopMixInfo::kMaterials; ++m) {
    if (recipe->items[m] >= 0 && recipe->counts[m] > 0) main->ConsumeItem(recipe->items[m], recipe->counts[m] * count);
  }
}

// Gives the same mode as the mixing list part, so the chosen item's button is set up like the rows
// it came from.
void CKrQuiShopMixMenu::GetListSubData(ListSubData* out) const {
  out->listMode = kMixListMode + Kind();
  out->compareItem = -1;
}

// The numbers identify the classes to the menu factory and have to agree with those its users ask
// for. The buying and mixing variants are registered separately.
void RegisterShopBuyClasses() {
  RegisterMenuClass(35, &MakeMenuWindow<CKrQuiShopBuyMenu>);
  RegisterMenuClass(36, &MakeMenuWindow<CKrQuiShopBuyMenuSub>);
  RegisterMenuClass(39, &MakeMenuWindow<CKrQuiShopMixMenu>);
  RegisterMenuClass(40, &MakeMenuWindow<CKrQuiShopMixMenuSub>);
  RegisterMenuClass(50, &MakeMenuWindow<CKrQuiShopMixInfo>);
}
