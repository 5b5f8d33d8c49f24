// The shop top menu: the services of the current shop as a column of
// buttons 96 pixels apart, a preview of the focused service's offer and a
// caption; a decided service opens its screen above the menu.
#pragma once

#include <cstdint>

#include "menu/shop_parts.h"
#include "ui/menu_window.h"

class CKrQuiItemCaption;

constexpr int32_t kShopServices = 8;
constexpr float kShopServiceSpacing = 96.0f;

// One service of the top menu, in the menu's order.
struct ShopServiceInfo {
  const char* button;
  int32_t partId;
  uint32_t bit;
  const char* preview;
  const char* window;
  int32_t caption;
};
extern const ShopServiceInfo kShopServiceTable[kShopServices];

// -1 when a's button is higher on screen than b's, 1 when lower, 0 level.
int32_t CompareButtonY(const CKrQuiWindowBase* a, const CKrQuiWindowBase* b);

class CKrQuiShopTopMenu : public CKrQuiWindowBase {
public:
  void BindParts() override;
  void Refresh() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  void ShowServicePreview();

  ShopPendingInput pending;
  CKrQuiWindowBase* currentService = nullptr;  // the button whose preview shows
  CKrQuiWindowBase* previews[kShopServices] = {};
  CKrQuiItemCaption* caption = nullptr;
  int32_t captionPart = -1;

private:
  void UpdateCaption();
};

// Registers the shop screens' window classes with the window factory.
void RegisterShopClasses();
