/*
 * Holds the pieces the shop screens share: the category tab bar, the money panel, the quantity
 * drum, the character list and the owned count, with helpers for entry conditions, money and
 * input. Each piece looks up its child windows in BindParts and copes with a layout that lacks
 * some of them. The animated pieces let the base window update first and stop there if it reports
 * a release or is closing. The shop, the party's money and its items are read through the current
 * GameMain, so most helpers have an answer for when there is none.
 */
#include "menu/shop_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/sys/str_format.h"
#include "core/table/item_table.h"
#include "core/table/number.h"
#include "core/table/text_db.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/touch_gesture.h"
#include "menu/camp_menu.h"
#include "menu/chara_status.h"
#include "menu/menu_parts.h"
#include "render/text_renderer.h"
#include "shell/frame_step.h"
#include "ui/menu_factory.h"
#include "ui/window_draw.h"
#include "ui/window_game.h"

namespace {

constexpr int32_t kTabSound = 2;
constexpr int32_t kDrumSound = 3;
constexpr int32_t kItemIdsOwned = 2000;  // the ids the selling and tempering tabs look at
constexpr float kHiddenAlpha = 0.001f;
// Row height, fade and drag speed all derive from this, so showing more rows also makes the digits
// smaller and the drag faster.
constexpr float kDrumRowsEachSide = 3.0f;
constexpr float kDrumDigitFill = 0.8f;  // of a row's height
// The index is the category number, so the order must match kShopCategoryBits and the part ids
// counted up from kShopFirstCategoryPart.
constexpr const char* kCategoryButtons[kShopCategories] = {"TOOLBTN",      "WEAPONBTN",     "ARMORBTN",
                                                           "ACCBTN",       "MAGICITEMBTN",  "MINERALMATBTN",
                                                           "BEASTMATBTN", "PLANTMATBTN"};

// Compares for equality instead of testing a mask, so a value with two bits set, or none, belongs
// to no category and gives -1.
int32_t CategoryOfBit(int32_t bit) {
  for (int32_t c = 0; c < kShopCategories; ++c) {
    if (kShopCategoryBits[c] == bit) return c;
  }
  return -1;
}

// The part on the region where the touch began, with value 0; -1 otherwise.
int32_t HitPart(const CKrQuiWindowBase* hit, int32_t regionId, uint32_t value) {
  return TouchedPartId(hit, regionId, value);
}

}  // namespace

int32_t ShopCategoryBit(int32_t category) {
  return category >= 0 && category < kShopCategories ? kShopCategoryBits[category] : 0;
}

// The conditions are joined by "and". A flag id below 1 marks an unused condition, so an entry
// with none set holds. A minimum of 3 passes at a flag value of 3 and fails at 2.
bool ShopEntryHolds(const GameMain& main, const ShopEntry& entry) {
  for (int32_t n = 0; n < ShopEntry::kConditions; ++n) {
    const int32_t flag = entry.FlagId(n);
    if (flag < 1) continue;
    if (static_cast<int32_t>(main.GetFlag(static_cast<uint32_t>(flag))) < entry.Minimum(n)) return false;
  }
  return true;
}

const ShopRecord* CurrentShop() {
  const GameMain* main = MenuGameMain();
  return main != nullptr ? main->currentShop : nullptr;
}

// Gives an empty string, not null, when the game, the record or the name is missing, so the result
// can go straight into a text call. The text still belongs to the record.
const char* ShopItemName(int32_t item) {
  const GameMain* main = MenuGameMain();
  const ItemRecord* record = main != nullptr ? main->GetItemRecord(item) : nullptr;
  return record != nullptr && record->name != nullptr ? record->name : "";
}

// The amount is 64 bits wide so that a sum or difference can leave the valid range and be clamped
// before it is narrowed: -50 becomes 0 and does not wrap to a huge unsigned value. The panel then
// takes its figure from the stored money, so the two agree.
void SetShopMoney(GameMain& main, CKrQuiShopMoney* panel, int64_t amount) {
  main.PartyMoney = static_cast<uint32_t>(std::clamp<int64_t>(amount, 0, kShopMoneyLimit));
  if (panel != nullptr) {
    panel->money = static_cast<int32_t>(main.PartyMoney);
    panel->UpdateTexts();
  }
}

void ShopRefuse(int32_t text) {
  PlayWindowSound(6);
  if (GameMain* main = MenuGameMain())
    main->ShowSystemDialog(GetText(text), nullptr, nullptr, 0, 0, 7, 1, 0, 10, 0, 0, 0);
}

// Returns true when a key was used. Back comes first and works in both states. While confirming,
// only Enter is looked at besides it, so the tabs cannot change under an open confirmation. If
// both page keys fire, PageR wins. A page key resets *cursorItem to -999, which is no item id,
// even if there is no tab bar or the tab stays the same.
bool ShopScreenKeys(CKrQuiWindowBase* screen, ShopPendingInput* pending, CKrQuiShopTab* tab, bool confirming,
                    int32_t* cursorItem) {
  constexpr int32_t kDecide = 3;
  constexpr int32_t kExitPart = 1;
  constexpr int32_t kOkPart = 4;
  if (WindowPointerMode() || !screen->CanAcceptInput()) return false;
  if (IsActionRepeat("Back", 0)) {
    pending->Set(kExitPart, kDecide, screen->FindById(kExitPart));
    return true;
  }
  if (confirming) {
    if (!IsActionRepeat("Enter", 0)) return false;
    pending->Set(kOkPart, kDecide, screen->FindById(kOkPart));
    return true;
  }
  const bool right = IsActionRepeat("PageR", 0);
  if (!right && !IsActionRepeat("PageL", 0)) return false;
  if (tab != nullptr && right) tab->NextTab();
  if (tab != nullptr && !right) tab->PrevTab();
  *cursorItem = -999;
  return true;
}

CKrQuiWindowBase* ShopOnPointer(CKrQuiWindowBase* window, ShopPendingInput* pending, int32_t regionId,
                                int32_t event, uint32_t state, uint32_t value) {
  if (window->IsVisible() == 0) return nullptr;
  // The qualified call picks the base version. A virtual call would land in the window's own
  // OnPointer, which may forward here, as the top menu's does, and would never end.
  CKrQuiWindowBase* hit = window->CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  // The state is stored as the pending code, which the screen's Update later compares with its
  // decide code.
  if (HitPart(hit, regionId, value) >= 0) pending->Set(hit->params.partId, static_cast<int32_t>(state), hit);
  return hit;
}

// ---- the tab bar ------------------------------------------------------------------------

CKrQuiShopTab::CKrQuiShopTab() { std::fill(std::begin(categories), std::end(categories), -1); }

void CKrQuiShopTab::BindButtons() {
  for (int32_t c = 0; c < kShopCategories; ++c) buttons[c] = FindByName(kCategoryButtons[c], 0);
}

void CKrQuiShopTab::BindParts() {
  CKrQuiWindowBase::BindParts();
  BindButtons();
  // The tabs are there from the start: the list beside them reads the
  // current category when it binds.
  SetupTabs(-1, -1);
}

// Works out which categories have at least one item to list and gives each a tab. A negative
// newKind keeps the kind set before, or takes the layout's partValue the first time. The excluded
// item does not count, so a category that holds nothing else gets no tab.
void CKrQuiShopTab::SetupTabs(int32_t newKind, int32_t excludedItem) {
  if (newKind >= 0) kind = newKind;
  if (kind < 0) kind = params.partValue;
  // The category is remembered, not the tab index, because the index shifts when tabs come and go.
  // With categories 0, 1, 5 and the last one current, a new list of 1, 5 selects tab 1. This has
  // to be read before the list is cleared.
  const int32_t remembered = CurrentCategory();
  std::fill(std::begin(categories), std::end(categories), -1);
  tabCount = 0;
  bool present[kShopCategories] = {};
  const GameMain* main = MenuGameMain();
  const ShopRecord* shop = CurrentShop();
  auto mark = [&present, main](int32_t id) {
    const int32_t c = CategoryOfBit(main->GetItemCategory(id));
    if (c >= 0) present[c] = true;
  };
  if (main != nullptr) {
    if (kind == 0 && shop != nullptr) {
      for (int32_t i = 0; i < shop->GoodsCount(); ++i) {
        if (shop->Goods()[i].ItemId() != excludedItem) mark(shop->Goods()[i].ItemId());
      }
    } else if (kind >= 3 && kind <= 7 && shop != nullptr) {
      // Kinds 3 to 7 map to the five mixing services by shifting: kind 3 is kShopMix1 itself, kind
      // 5 that bit moved up twice. A recipe whose service word is exactly one of the five values
      // below counts for that service alone; with another word, such as 0, it counts for each of
      // them.
      const int32_t own = static_cast<int32_t>(kShopMix1) << (kind - 3);
      for (int32_t i = 0; i < shop->RecipeCount(); ++i) {
        const ShopEntry& e = shop->Recipes()[i];
        const int32_t service = e.ServiceWord();
        const bool restricted = service == 8 || service == 16 || service == 32 || service == 64 || service == 128;
        if (e.ItemId() == excludedItem || (restricted && service != own)) continue;
        mark(e.ItemId());
      }
    } else if (kind == 1) {
      for (int32_t id = 0; id < kItemIdsOwned; ++id) {
        if (id != excludedItem && main->GetItemCount(id) > 0 && main->IsItemSellable(id) != 0) mark(id);
      }
    } else if (kind == 2) {
      for (int32_t id = 0; id < kItemIdsOwned; ++id) {
        if (id == excludedItem || main->GetItemTotal(id, 1) <= 0) continue;
        const int32_t bit = main->GetItemCategory(id);
        if (bit == 1 || bit == 2) mark(id);
      }
      // With no item of these two categories the bar shows tab 1 instead of falling through to
      // category 0 further down.
      if (!present[1] && !present[2]) present[1] = true;
    } else if (kind == 8) {
      // For kind 8 the excluded item also sets the rule. Items with bit 1 or 2 count only if they
      // share its bit and have a level above 1, while bits 32, 64 and 128 need just a level above
      // 0. A highest level of 1 is thus enough for bit 32 but not for bit 1.
      const int32_t excludedBit = main->GetItemCategory(excludedItem);
      const bool mineralsOnly = main->game != nullptr && main->game->materialRestriction != 0;
      for (int32_t id = 0; id < kItemIdsOwned; ++id) {
        if (id == excludedItem || main->GetItemTotal(id, 1) <= 0) continue;
        const ItemRecord* record = main->GetItemRecord(id);
        if (record == nullptr) continue;
        const int32_t bit = main->GetItemCategory(id);
        int32_t highest = INT32_MIN;
        for (int8_t level : record->levels) highest = std::max<int32_t>(highest, level);
        bool counts = false;
        if (bit == 1 || bit == 2) counts = bit == excludedBit && highest > 1;
        if (bit == 32 || bit == 64 || bit == 128) counts = highest > 0;
        // The restriction comes last so that it overrides both rules above.
        if (mineralsOnly && bit != 32) counts = false;
        if (counts) mark(id);
      }
    }
  }
  // Packs the categories to the front in ascending order; the slots from tabCount on stay -1.
  for (int32_t c = 0; c < kShopCategories; ++c) {
    if (present[c]) categories[tabCount++] = c;
  }
  // The bar is never left without a tab, so CurrentCategory gives a real category after each
  // setup.
  if (tabCount == 0) {
    categories[0] = 0;
    tabCount = 1;
  }
  BindButtons();
  // Show ends in Lay, which reads categories, tabCount and the buttons, so these must be in place
  // by now.
  Show(1, 0, 1);
  currentTab = 0;
  for (int32_t i = 0; i < tabCount; ++i) {
    if (categories[i] == remembered) currentTab = i;
  }
}

int32_t CKrQuiShopTab::CurrentCategory() const {
  return currentTab >= 0 && currentTab < kShopCategories ? categories[currentTab] : -1;
}

// Lines the tabs up against a fixed right edge at 500, each 82 wide. With three tabs they sit at
// 254, 336 and 418, and the left arrow at 246. Buttons of unused categories are hidden, and with a
// single tab the arrows are too.
void CKrQuiShopTab::Lay() {
  for (int32_t c = 0; c < kShopCategories; ++c) {
    if (buttons[c] == nullptr) continue;
    const int32_t* used = std::find(categories, categories + tabCount, c);
    if (used == categories + tabCount) buttons[c]->Show(0, 1, 1);
  }
  const auto count = static_cast<float>(tabCount);
  CKrQuiWindowBase* left = FindByName("LBTN", 0);
  CKrQuiWindowBase* right = FindByName("RBTN", 0);
  if (tabCount < 2) {
    ShowPart(left, 0, 1);
    ShowPart(right, 0, 1);
  }
  if (left != nullptr) left->params.x = 492.0f - 82.0f * count;
  for (int32_t i = 0; i < tabCount; ++i) {
    CKrQuiWindowBase* b = categories[i] >= 0 ? buttons[categories[i]] : nullptr;
    if (b != nullptr) b->params.x = 500.0f - 82.0f * count + 82.0f * static_cast<float>(i);
  }
}

// Lay runs after the base call because a recursive show reaches the category buttons as well and
// would bring back the unused ones.
void CKrQuiShopTab::Show(int32_t on, int32_t immediate, int32_t recursive) {
  CKrQuiWindowBase::Show(on, immediate, recursive);
  Lay();
}

int32_t CKrQuiShopTab::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                              float clipTop, float clipRight, float clipBottom, int32_t extra) {
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Parts of a released or closing window may be gone already.
  if (r != 0 || deleteMark != 0) return r;
  // The focus is put back on the current tab's button each frame, so the highlight follows
  // currentTab however the tab was changed.
  const int32_t c = CurrentCategory();
  if (c >= 0 && buttons[c] != nullptr) buttons[c]->SetFocused(1, 0);
  TickSelection(0);
  return r;
}

// Wraps from the last tab to the first. A single tab wraps onto itself, so nothing changes and no
// sound plays.
void CKrQuiShopTab::NextTab() {
  if (tabCount < 1) return;
  const int32_t before = currentTab;
  currentTab = currentTab + 1 >= tabCount ? 0 : currentTab + 1;
  if (currentTab != before) PlayWindowSound(kTabSound);
}

void CKrQuiShopTab::PrevTab() {
  if (tabCount < 1) return;
  const int32_t before = currentTab;
  currentTab = currentTab - 1 < 0 ? tabCount - 1 : currentTab - 1;
  if (currentTab != before) PlayWindowSound(kTabSound);
}

// A category without a tab selects the first tab.
void CKrQuiShopTab::SelectCategory(int32_t category) {
  currentTab = 0;
  for (int32_t i = 0; i < tabCount; ++i) {
    if (categories[i] == category) {
      currentTab = i;
      return;
    }
  }
}

CKrQuiWindowBase* CKrQuiShopTab::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  if (IsVisible() == 0) return nullptr;
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  const int32_t part = HitPart(hit, regionId, value);
  // Category buttons carry consecutive part ids, so the offset from the first one is the category.
  // The sound plays only if the tab really changed.
  if (part >= kShopFirstCategoryPart && part < kShopFirstCategoryPart + kShopCategories) {
    const int32_t before = CurrentCategory();
    SelectCategory(part - kShopFirstCategoryPart);
    if (CurrentCategory() != before) PlayWindowSound(kTabSound);
  }
  return hit;
}

// ---- the money panel ----------------------------------------------------------------------

void CKrQuiShopMoney::BindParts() {
  CKrQuiWindowBase::BindParts();
  // Raise and Lower overwrite params.y, so the layout's own position is kept here for them to work
  // from.
  layoutY = params.y;
  moneyText = FindByName("MONEY", 0);
  priceLabel = FindByName("PRICETEXT", 0);
  priceText = FindByName("PRICE", 0);
  leftLabel = FindByName("LEFTTEXT", 0);
  leftText = FindByName("LEFT", 0);
  sellPriceLabel = FindByName("SELLPRICETEXT", 0);
  sellPriceText = FindByName("SELLPRICE", 0);
  totalLabel = FindByName("TOTALTEXT", 0);
  totalText = FindByName("TOTAL", 0);
  frame = FindByName("WINDOW", 0);
  SetMode(params.partValue, 1);
}

void CKrQuiShopMoney::Refresh() {
  CKrQuiWindowBase::Refresh();
  if (const GameMain* main = MenuGameMain()) money = static_cast<int32_t>(main->PartyMoney);
  UpdateTexts();
}

// One price feeds both sets of fields, and the hidden set is filled too, so SetMode needs no new
// texts. The sums are done in 64 bits to avoid overflow. With money 500 and price 620 the
// remainder reads -120 and turns red, while the total reads 1120.
void CKrQuiShopMoney::UpdateTexts() {
  char line[32];
  auto put = [&line](CKrQuiWindowBase* w, int64_t amount) {
    if (w == nullptr) return;
    std::snprintf(line, sizeof line, "%8lldG", static_cast<long long>(amount));
    w->SetText(line);
  };
  const int64_t left = int64_t{money} - price;
  put(moneyText, money);
  put(priceText, price);
  put(sellPriceText, price);
  put(leftText, left);
  put(totalText, int64_t{money} + price);
  if (leftText != nullptr) leftText->params.textColour = left < 0 ? 0xFFFF0000u : 0xFFFFFFFFu;
}

// Mode 0 shows the price and what would be left; each other mode shows the selling price and the
// total.
void CKrQuiShopMoney::SetMode(int32_t newMode, int32_t immediate) {
  mode = newMode;
  const int32_t buying = mode == 0 ? 1 : 0;
  ShowPart(priceLabel, buying, immediate);
  ShowPart(priceText, buying, immediate);
  ShowPart(leftLabel, buying, immediate);
  ShowPart(leftText, buying, immediate);
  ShowPart(sellPriceLabel, 1 - buying, immediate);
  ShowPart(sellPriceText, 1 - buying, immediate);
  ShowPart(totalLabel, 1 - buying, immediate);
  ShowPart(totalText, 1 - buying, immediate);
}

void CKrQuiShopMoney::Show(int32_t on, int32_t immediate, int32_t recursive) {
  CKrQuiWindowBase::Show(on, immediate, recursive);
  // A recursive show would put both sets of fields up together, so the mode is applied again.
  if (on != 0) SetMode(mode, immediate);
}

// Records where the panel is now as the start of the move, so it must run before params.y changes.
// Setting moveProgress to 0 starts the move; Update ignores a negative value.
void CKrQuiShopMoney::StartMove() {
  const WindowParams& p = params;
  moveProgress = 0.0f;
  moveFromAlpha = alpha;
  moveFrom[0] = p.x + screenX + p.scrollX;
  moveFrom[1] = p.y + screenY + p.scrollY;
  moveFrom[2] = moveFrom[0] + p.width;
  moveFrom[3] = moveFrom[1] + p.height;
}

// The flag makes repeated calls harmless: a second one would restart the move from halfway.
void CKrQuiShopMoney::Raise() {
  if (raised != 0) return;
  raised = 1;
  StartMove();
  params.y = layoutY - kRaise;
}

void CKrQuiShopMoney::Lower() {
  if (raised == 0) return;
  raised = 0;
  StartMove();
  params.y = layoutY;
}

int32_t CKrQuiShopMoney::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                float clipTop, float clipRight, float clipBottom, int32_t extra) {
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Parts of a released or closing window may be gone already.
  if (r != 0 || deleteMark != 0) return r;
  if (moveProgress >= 0.0f) {
    // The panel's height follows the same progress as its move, and the cap keeps t at 1 once the
    // steps are done. Clip and frame get the same height, so the frame's lower edge is not cut
    // off.
    const float t = std::min(moveProgress, kWindowMoveSteps) / kWindowMoveSteps;
    const float from = raised != 0 ? kLowHeight : kHighHeight;
    const float to = raised != 0 ? kHighHeight : kLowHeight;
    const float h = from * (1.0f - t) + to * t;
    params.clipBottom = h;
    if (frame != nullptr) frame->params.height = h;
  }
  return r;
}

// ---- the quantity drum ----------------------------------------------------------------------

void CKrQuiShopDrumMenu::SetRange(int32_t lo, int32_t hi) {
  minimum = lo;
  maximum = hi;
  const auto flo = static_cast<float>(lo);
  const auto fhi = static_cast<float>(hi);
  value = std::max(flo, std::min(value, fhi));
  shown = std::max(flo, std::min(shown, fhi));
}

// value, shown and announced start out equal, so the drum opens at rest and without a sound.
void CKrQuiShopDrumMenu::Start(int32_t lo, int32_t hi, float start) {
  SetRange(lo, hi);
  value = std::max(static_cast<float>(lo), std::min(start, static_cast<float>(hi)));
  shown = value;
  announced = value;
}

// value can lie between two numbers while the drum is turned by hand, so callers get the nearest
// whole one.
int32_t CKrQuiShopDrumMenu::Value() const { return RoundToInt(value); }

// Three numbers work together: value is where the drum is heading, shown eases after it for
// drawing, and announced is the value at the last sound. Input moves value alone.
int32_t CKrQuiShopDrumMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                   float clipTop, float clipRight, float clipBottom, int32_t extra) {
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Parts of a released or closing window may be gone already.
  if (r != 0 || deleteMark != 0) return r;
  const auto lo = static_cast<float>(minimum);
  const auto hi = static_cast<float>(maximum);
  auto clamp = [lo, hi](float v) { return std::max(lo, std::min(v, hi)); };
  const bool live = IsVisible() != 0 && IsActive() != 0;
  if (live && WindowPointerMode()) {
    // A wheel reading of 120 moves the drum 0.3 of a row. From 5, a reading of 240 gives 5.6, and
    // the next frame without input settles that to 5.9, so the drum lands on 6.
    const int32_t wheel = GetMouseWheel();
    if (wheel != 0) {
      movedByHand = 1;
      value = clamp(value + (static_cast<float>(wheel) / 120.0f) * 0.3f);
    }
  }
  // At a frame step of 1 the gap shrinks by 30 percent: from 2 towards 3, shown goes to 2.3 and
  // then 2.51. The last hundredth is skipped, since easing alone would never quite arrive.
  if (std::fabs(value - shown) >= 0.01f) {
    shown += (value - shown) * 0.3f * static_cast<float>(GetFrameStep());
  } else {
    shown = value;
  }
  if (live && !WindowPointerMode()) {
    struct Step {
      const char* key;
      const char* stick;
      float by;
    };
    static constexpr Step kSteps[] = {
        {"Up", "LS_U", 1.0f}, {"Down", "LS_D", -1.0f}, {"Left", "LS_L", 10.0f}, {"Right", "LS_R", -10.0f}};
    // The first pair that fires wins, so at most one step is taken per frame. Near the end a step
    // is cut short: 20 plus 10 with a maximum of 25 gives 25.
    for (const Step& s : kSteps) {
      if (IsActionRepeat(s.key, 0) || IsActionRepeat(s.stick, 0)) {
        value = clamp(value + s.by);
        break;
      }
    }
  }
  // Pulls a value left between two rows three quarters of the way to the nearest one each frame.
  // It is skipped in a frame with hand movement, as it would work against the drag.
  if (movedByHand == 0) {
    const float target = clamp(static_cast<float>(RoundToInt(value)));
    value += (target - value) * 0.75f;
  }
  // Rounded values are compared, so the sound marks each new number and not each fraction of a
  // turn.
  if (RoundToInt(announced) != RoundToInt(value)) {
    PlayWindowSound(kDrumSound);
    announced = value;
  }
  // OnPointer sets this between updates, so each hand movement holds off the settling for a single
  // Update.
  movedByHand = 0;
  return r;
}

CKrQuiWindowBase* CKrQuiShopDrumMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value_) {
  if (IsVisible() == 0) return nullptr;
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value_);
  const CGame* game = GetWindowGame();
  const TouchGesture* gesture = WindowGesture();
  // Only the touch region that owns the current drag may turn the drum, and only while it is on
  // the drum part; a second finger has no effect.
  if (hit == nullptr || hit->params.partId != kDrumPart || game == nullptr || game->global == nullptr ||
      gesture == nullptr || regionId != game->global->gesture.dragRegionId || gesture->GetDragState() == kGestureIdle)
    return hit;
  // A drum of no height has no rows to drag.
  const float rowHeight = (params.height * 0.5f) / kDrumRowsEachSide;
  if (!(rowHeight > 0.0f)) return hit;
  float dx = 0.0f;
  float dy = 0.0f;
  gesture->GetDragDelta(&dx, &dy);
  movedByHand = 1;
  // The value moves two rows for each row's height dragged. A drum 240 high has rows of 40, so a
  // dy of 20 adds 1.
  value = std::max(static_cast<float>(minimum),
                   std::min(value + 2.0f * dy / rowHeight, static_cast<float>(maximum)));
  return hit;
}

void CKrQuiShopDrumMenu::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  CKrQuiWindowBase::Draw(graphics, tex, text);
  if (alpha <= kHiddenAlpha || text == nullptr || drawPending != 0) return;
  const float rowHeight = (params.height * 0.5f) / kDrumRowsEachSide;
  if (!(rowHeight > 0.0f)) return;
  float left = params.x + screenX + params.scrollX;
  float top = params.y + screenY + params.scrollY;
  float a = alpha;
  BlendMoveFromLinear(*this, &left, &top, &a);
  const MenuUnitsScope units;
  const float centreX = left + params.width * 0.5f;
  const float centreY = top + params.height * 0.5f;
  // The digits grow with the drum: the 16-unit size fills four fifths of a
  // row, so a taller drum reads from further away.
  const float scale = rowHeight * kDrumDigitFill / 16.0f;
  // Covers the rows that can be seen around shown. At 5.4 it runs from 2 to 8; numbers outside the
  // range are skipped, which leaves blank rows at either end.
  for (auto n = static_cast<int64_t>(std::floor(shown)) - 3; static_cast<float>(n) < shown + kDrumRowsEachSide;
       ++n) {
    if (n < minimum || n > maximum) continue;
    const float offset = static_cast<float>(n) - shown;
    // The rows fade out towards the edges.
    const float fade = std::max(0.0f, 1.0f - std::fabs(offset) / kDrumRowsEachSide);
    char line[16];
    std::snprintf(line, sizeof line, "%d", static_cast<int32_t>(n));
    int32_t width = 0;
    int32_t height = 0;
    MeasureText(text, line, scale, &width, &height, 1.0f);
    // The offset is subtracted, so larger numbers stand above the centre.
    DrawShadowText(text, centreX - static_cast<float>(width) * 0.5f,
                   centreY - offset * rowHeight - static_cast<float>(height) * 0.5f, line, colour & 0xFFFFFFu, 0.0f,
                   a * fade, scale, 1.0f, 0.0f);
  }
}

// ---- the character list ---------------------------------------------------------------------

CKrQuiShopCharaList::CKrQuiShopCharaList() {
  // The order is refreshed before BindParts, which reads it through SlotMember.
  if (GameMain* main = MenuGameMain()) main->RefreshPartyOrder();
}

// PartyOrder counts members from 1, so an empty slot's 0 turns into -1, the same answer as for a
// bad slot or no game.
int32_t CKrQuiShopCharaList::SlotMember(int32_t slot) {
  const GameMain* main = MenuGameMain();
  if (main == nullptr || slot < 0 || slot >= kSlots) return -1;
  return main->PartyOrder[slot] - 1;
}

void CKrQuiShopCharaList::BindParts() {
  CKrQuiWindowBase::BindParts();
  for (int32_t i = 0; i < kSlots; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "CHARASTATUS%d", i + 1);
    parts[i] = BindPart<CKrQuiCharaStatus>(this, name);
    CKrQuiCharaStatus* p = parts[i];
    if (p == nullptr) continue;
    const int32_t member = SlotMember(i);
    if (member < 0) {
      p->Show(0, 1, 1);
    } else if (member < kPartyMemberCount) {
      // No item is being compared yet, and a zero compare[0] makes SetEnabled refuse the slot
      // until that changes.
      p->member = member;
      p->item = -1;
      p->slotKind = 0;
      p->compare[0] = 0;
    }
  }
}

void CKrQuiShopCharaList::Show(int32_t on, int32_t immediate, int32_t recursive) {
  CKrQuiWindowBase::Show(on, immediate, recursive);
  if (on == 0) return;
  for (int32_t i = 0; i < kSlots; ++i) {
    // The base call may have shown the panels of empty slots, so they are hidden again.
    if (parts[i] != nullptr && SlotMember(i) < 0) parts[i]->Show(0, 1, 1);
  }
}

void CKrQuiShopCharaList::SetItem(int32_t item, int32_t slotKind, int32_t accessoryIndex) {
  for (CKrQuiCharaStatus* p : parts) {
    if (p != nullptr) p->SetCompare(item, slotKind, accessoryIndex);
  }
}

// After the base has enabled the list, slots that cannot take the item are disabled again: empty
// ones, those with compare[0] at 0 and, for an item with bit 4 in its slotKind, members already
// wearing an accessory with the same icon number.
void CKrQuiShopCharaList::SetEnabled(int32_t on, int32_t immediate, int32_t recursive) {
  CKrQuiWindowBase::SetEnabled(on, immediate, recursive);
  const GameMain* main = MenuGameMain();
  for (int32_t i = 0; i < kSlots; ++i) {
    CKrQuiCharaStatus* p = parts[i];
    if (p == nullptr) continue;
    if (on == 0) {
      p->params.readyEffects = 0;
      continue;
    }
    p->params.readyEffects = 1;
    bool refuse = SlotMember(i) < 0 || p->compare[0] == 0;
    if (!refuse && (p->slotKind & 4) != 0 && main != nullptr && p->member >= 0 && p->member < kPartyMemberCount) {
      const ItemRecord* record = main->GetItemRecord(p->item);
      // A missing item gives -2 and an empty accessory slot -1, so two missing records never count
      // as the same icon.
      const int32_t icon = record != nullptr ? record->iconNo : -2;
      for (int32_t slot : {kEquipSlotAccessory1, kEquipSlotAccessory2}) {
        const ItemRecord* worn = main->GetItemRecord(main->members[p->member].equipIds[slot]);
        if ((worn != nullptr ? worn->iconNo : -1) == icon) refuse = true;
      }
    }
    if (refuse) p->SetEnabled(0, 1, 1);
  }
  // The focus is dropped last, so it cannot stay on a slot that was just refused.
  ClearFocus();
}

// ---- the owned count -------------------------------------------------------------------------

void CKrQuiShopItemNum::BindParts() {
  CKrQuiWindowBase::BindParts();
  number = FindByName("ITEMNUM", 0);
}

void CKrQuiShopItemNum::SetItem(int32_t item, int32_t withVariants) {
  if (number == nullptr) return;
  if (item < 0) {
    // The dashes take up the same three characters as the padded count below.
    number->SetText(" --");
    return;
  }
  const GameMain* main = MenuGameMain();
  char line[16];
  std::snprintf(line, sizeof line, "%3d", main != nullptr ? main->GetItemTotal(item, withVariants) : 0);
  number->SetText(line);
}

void RegisterShopPartClasses() {
  RegisterMenuClass(43, &MakeMenuWindow<CKrQuiShopCharaList>);
  RegisterMenuClass(44, &MakeMenuWindow<CKrQuiShopItemNum>);
  RegisterMenuClass(45, &MakeMenuWindow<CKrQuiShopMoney>);
  RegisterMenuClass(46, &MakeMenuWindow<CKrQuiShopTab>);
  RegisterMenuClass(48, &MakeMenuWindow<CKrQuiShopDrumMenu>);
}
