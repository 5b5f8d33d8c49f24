/*
 * Runs the shop's top menu, a column of service buttons with a preview and a caption. BindParts
 * looks up the previews and the caption, Refresh decides from the current shop which buttons stay
 * and where they sit, and ShowServicePreview switches the previews to match currentService.
 * Pointer events and keys both end up in pending, which Update acts on once and then clears. One
 * row index of the service table serves for the button, the preview slot and the window to open.
 */
#include "menu/shop_menu.h"

#include <algorithm>
#include <vector>

#include "core/table/item_table.h"
#include "core/table/text_db.h"
#include "game/scene/game_main.h"
#include "input/key_binding.h"
#include "menu/item_list.h"
#include "menu/menu_parts.h"
#include "menu/shop_buy.h"
#include "menu/shop_sell.h"
#include "menu/shop_temper.h"
#include "ui/menu_factory.h"
#include "ui/window_game.h"

namespace {

constexpr int32_t kDecide = 3;
constexpr int32_t kExitPart = 1;
constexpr int32_t kDecideSound = 0;
constexpr int32_t kBackSound = 1;
constexpr int32_t kMixPreviewPart = 131;
constexpr int32_t kMixPreviewCategory = 4;

// The caption rows of the parts 123 .. 128 besides the services': a title
// and, for 128 only, a second line.
struct CaptionRow {
  int32_t partId;
  int32_t title;
  int32_t body;  // -1 none
};
constexpr CaptionRow kCaptionRows[] = {{123, 148, -1}, {124, 149, -1}, {125, 150, -1},
                                       {126, 151, -1}, {127, 152, -1}, {128, 153, 154}};

}  // namespace

// The part ids must run on without gaps in row order, because Update turns a part id into a row by
// subtracting the first row's id: 133 - 129 = 4 opens SHOPRMIXMENU. The same index picks the slot
// in previews.
const ShopServiceInfo kShopServiceTable[kShopServices] = {
    {"BUYBTN", 129, kShopBuy, "BUYMENU", "SHOPBUYMENU", 155},
    {"ACREATEBTN", 130, kShopMix1, "AMIXMENU", "SHOPAMIXMENU", 160},
    {"MADDBTN", 131, kShopMix2, "MMIXMENU", "SHOPMMIXMENU", 162},
    {"COMPOUNDBTN", 132, kShopMix3, "DMIXMENU", "SHOPDMIXMENU", 161},
    {"REFINEBTN", 133, kShopMix4, "RMIXMENU", "SHOPRMIXMENU", 159},
    {"EXCHANGEBTN", 134, kShopMix5, "EMIXMENU", "SHOPEMIXMENU", 157},
    {"TEMPERBTN", 135, kShopTemper, "TEMPERMENU", "SHOPTEMPERMENU", 158},
    {"SELLBTN", 136, kShopSell, "SELLMENU", "SHOPSELLMENU", 156},
};

int32_t CompareButtonY(const CKrQuiWindowBase* a, const CKrQuiWindowBase* b) {
  if (a->params.y < b->params.y) return -1;
  if (a->params.y > b->params.y) return 1;
  return 0;
}

void CKrQuiShopTopMenu::BindParts() {
  CKrQuiWindowBase::BindParts();
  caption = BindPart<CKrQuiItemCaption>(this, "ITEMCAPTION");
  captionPart = -1;
  for (int32_t s = 0; s < kShopServices; ++s) {
    previews[s] = FindByName(kShopServiceTable[s].preview, 0);
    ShowPart(previews[s], 0, 1);
  }
}

// The column starts at the topmost button's y even when that service is not offered, and the
// offered ones close up below it. With buttons at 100, 196 and 292 and the first not offered, the
// other two move to 100 and 196. Without a shop the service bits are 0, so each button found is
// hidden.
void CKrQuiShopTopMenu::Refresh() {
  struct Pair {
    CKrQuiWindowBase* button;
    int32_t service;
  };
  std::vector<Pair> pairs;
  for (int32_t s = 0; s < kShopServices; ++s) {
    if (CKrQuiWindowBase* b = FindByName(kShopServiceTable[s].button, 0)) pairs.push_back({b, s});
  }
  // Buttons on one level keep the table's order.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const Pair& a, const Pair& b) { return CompareButtonY(a.button, b.button) < 0; });
  const ShopRecord* shop = CurrentShop();
  const uint32_t services = shop != nullptr ? shop->Services() : 0;
  currentService = nullptr;
  if (!pairs.empty()) {
    const float y0 = pairs.front().button->params.y;
    int32_t offered = 0;
    for (const Pair& p : pairs) {
      if ((services & kShopServiceTable[p.service].bit) == 0) {
        p.button->Show(0, 1, 1);
        continue;
      }
      p.button->params.y = y0 + kShopServiceSpacing * static_cast<float>(offered++);
      if (currentService == nullptr) currentService = p.button;
    }
  }
  ShowServicePreview();
  CKrQuiWindowBase::Refresh();
}

// Goes by the part id of currentService, so a null or a button outside the service table matches
// no row and leaves the previews hidden.
void CKrQuiShopTopMenu::ShowServicePreview() {
  for (CKrQuiWindowBase* p : previews) ShowPart(p, 0, 0);
  const int32_t part = currentService != nullptr ? currentService->params.partId : -1;
  for (int32_t s = 0; s < kShopServices; ++s) {
    if (kShopServiceTable[s].partId != part || previews[s] == nullptr) continue;
    previews[s]->Show(1, 0, 1);
    if (part == kMixPreviewPart) {
      if (auto* mix = dynamic_cast<CKrQuiShopMixMenuSub*>(previews[s])) mix->FillList(kMixPreviewCategory);
    }
    if (auto* sell = dynamic_cast<CKrQuiShopSellMenuSub*>(previews[s])) sell->Rebuild();
  }
  // Comes after the chosen preview is shown and filled, so that one ends up inactive as well.
  for (CKrQuiWindowBase* p : previews) {
    if (p != nullptr) p->SetActive(0, 1, 1);
  }
}

// captionPart remembers whose text is up, so the text is set only when the focus moves to another
// part. Losing the focus puts the caption back in item mode with no item, once. A part found in
// neither table leaves the text already shown.
void CKrQuiShopTopMenu::UpdateCaption() {
  if (caption == nullptr) return;
  if (focus == nullptr || focus->GetFocusCount() == 0) {
    if (captionPart != -1) {
      caption->mode = CKrQuiItemCaption::kModeItem;
      caption->itemId = -1;
      captionPart = -1;
    }
    return;
  }
  const int32_t part = focus->params.partId;
  if (part == captionPart) return;
  captionPart = part;
  for (const CaptionRow& row : kCaptionRows) {
    if (row.partId == part) caption->SetText(GetText(row.title), row.body >= 0 ? GetText(row.body) : nullptr);
  }
  for (const ShopServiceInfo& s : kShopServiceTable) {
    if (s.partId == part) caption->SetText(GetText(s.caption), nullptr);
  }
}

int32_t CKrQuiShopTopMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                  float clipTop, float clipRight, float clipBottom, int32_t extra) {
  // Returning here leaves pending untouched, so an input noted before the window has drawn is
  // acted on in a later Update.
  if (drawPending != 0) return 0;
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Parts of a released or closing window may be gone already.
  if (r != 0 || deleteMark != 0) return r;
  // Back is tested first and wins when both keys fire. A key overwrites what the pointer left in
  // pending.
  if (!WindowPointerMode() && CanAcceptInput()) {
    if (IsActionRepeat("Back", 0)) {
      pending.Set(kExitPart, kDecide, FindById(kExitPart));
    } else if (focus != nullptr && IsActionRepeat("Enter", 0)) {
      pending.Set(focus->params.partId, kDecide, focus);
    }
  }
  UpdateCaption();

  CKrQuiWindowBase* hit = pending.hit;
  const bool ready = hit != nullptr && hit->CanAcceptInput();
  if (pending.partId == kExitPart && ready) {
    hit->SetFocused(1, 0);
    if (pending.code == kDecide) {
      PlayWindowSound(kBackSound);
      RequestClose();
    }
  } else if (pending.partId >= kShopServiceTable[0].partId && pending.partId <= kShopServiceTable[7].partId &&
             ready) {
    // Other codes only move the focus; kDecide also opens the window.
    hit->SetFocused(1, 0);
    if (pending.code == kDecide) {
      PlayWindowSound(kDecideSound);
      if (GameMain* main = MenuGameMain())
        main->OpenMenuWindow(kShopServiceTable[pending.partId - kShopServiceTable[0].partId].window, 0.0f, 0.0f, 0,
                             nullptr, 0);
    }
  }

  // A touched part goes before the focus, and an exit input leaves the preview as it is. The
  // comparison with currentService keeps the previews from being hidden and refilled on each
  // frame.
  CKrQuiWindowBase* candidate = hit != nullptr ? hit : focus;
  if (candidate != nullptr && pending.partId != kExitPart && candidate != currentService) {
    currentService = candidate;
    ShowServicePreview();
  }
  pending.Clear();
  TickSelection(0);
  return r;
}

CKrQuiWindowBase* CKrQuiShopTopMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  return ShopOnPointer(this, &pending, regionId, event, state, value);
}

void RegisterShopClasses() {
  RegisterShopPartClasses();
  RegisterMenuClass(34, &MakeMenuWindow<CKrQuiShopTopMenu>);
  RegisterShopBuyClasses();
  RegisterShopSellClasses();
  RegisterShopTemperClasses();
}
