// The sell screen: browse the owned items that can be sold, pick one, choose
// how many on the drum, confirm and receive a quarter of their cost.
#pragma once

#include <cstdint>

#include "menu/shop_buy.h"

// The list part: the owned, sellable items of one category, in the sorted
// item order.
class CKrQuiShopSellMenuSub : public CKrQuiShopBuyMenuSub {
public:
  // A category outside 0..7 accepts every category.
  void FillList(int32_t category) override;
  // Refills the list after a sale, keeping the cursor on the entry it was on
  // (clamped to the new list) without a glide.
  void Rebuild();
};

class CKrQuiShopSellMenu : public CKrQuiShopBuyMenu {
public:
  void BindParts() override;
  void OnCursorItem(int32_t item) override;
  void CheckQuantity(int32_t item) override;
  int32_t Price(int32_t item, int32_t quantity) override;
  void PriceCaption(char* text, int32_t bytes, int32_t item, int32_t quantity, int32_t* sound) override;
  void Pay(int32_t item, int32_t quantity) override;
  // The list rebuilt around the cursor; browsing again.
  void Deliver(GameMain* main, int32_t item, int32_t quantity) override;
  void GetListSubData(ListSubData* out) const override;

  CKrQuiShopSellMenuSub* sellMenu = nullptr;
};

void RegisterShopSellClasses();
