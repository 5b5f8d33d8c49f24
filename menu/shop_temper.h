// The temper screen: pick a weapon or armour (worn or carried), then a
// material, see the result beside the piece, confirm and pay; the piece and
// the material are used up and the result becomes a new copy, put back on
// the wearer of a worn piece.
#pragma once

#include <cstdint>

#include "menu/shop_buy.h"

class CKrQuiItemInfo;

// Steps of the temper screen.
enum ShopTemperStep : int32_t {
  kTemperEquipment = 0,
  kTemperMaterial = 1,
  kTemperConfirm = 2,
};

// The list part: the pieces that can be tempered (kind 2) or the materials
// for one (kind 8), worn pieces first and carried ones after.
class CKrQuiShopTemperMenuSub : public CKrQuiShopBuyMenuSub {
public:
  static constexpr int32_t kEquipmentKind = 2;
  static constexpr int32_t kMaterialKind = 8;

  void BindParts() override;
  void FillList(int32_t category) override;

  // The tab of the category becomes current (the first when none holds it),
  // the list is filled and the cursor put on the item.
  void Setup(int32_t kind, int32_t cursorItem, int32_t excludedItem, int32_t category);
  void FillList(int32_t category, int32_t excludedItem);
  // Whether an item of the category bit belongs under the tab's category
  // index: weapons, armour, and the three materials in material lists.
  bool CategoryMatches(int32_t category, int32_t itemCategory) const;

  int32_t kind = kEquipmentKind;
  int32_t excludedItem = -1;
};

class CKrQuiShopTemperMenu : public CKrQuiWindowBase {
public:
  static constexpr int32_t kExitPart = 1;
  static constexpr int32_t kOkPart = 4;

  void Refresh() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  void OnItemDecided(int32_t item);
  void ChooseEquipment();
  void ChooseMaterial();
  void OnOk(int32_t code);

  ShopPendingInput pending;
  int32_t step = kTemperEquipment;
  int32_t cursorItem = -1;  // -999 forces the next update to take the cursor afresh
  int32_t equipment = -1;
  int32_t equipmentCategory = -1;
  int32_t equipmentMark = 0;  // 1 when a party member wears it
  int32_t material = -1;
  int32_t materialCategory = -1;
  int32_t materialMark = 0;
  CKrQuiItemListMenu* itemList = nullptr;
  CKrQuiItemCaption* itemCaption = nullptr;
  CKrQuiShopTab* tab = nullptr;
  CKrQuiShopItemNum* itemNum = nullptr;
  CKrQuiShopMoney* money = nullptr;
  CKrQuiWindowBase* matSelect = nullptr;
  CKrQuiWindowBase* temperCheck = nullptr;
  CKrQuiWindowBase* selItemBelt = nullptr;
  CKrQuiItemInfo* itemInfo = nullptr;
  CKrQuiShopTemperMenuSub* temperMenu = nullptr;
  CKrQuiItemListBtn* selItemButton = nullptr;
  CKrQuiItemListBtn* selItemButton2 = nullptr;
  CKrQuiItemListBtn* selMatButton = nullptr;
  CKrQuiItemListBtn* resultItemButton = nullptr;

private:
  bool ListRowFocused() const;
  // The list steps: the list and tabs shown with the belt of the piece
  // (equipment) or the material pane, the confirmation hidden.
  void ShowListStep(int32_t listStep);
  void OnBack(int32_t code);
  // Takes the item off the first member (0 to 9, weapon slot before armour)
  // wearing it, back into the inventory; the member and whether it was the
  // armour slot, or false when nobody wears it.
  static bool TakeOff(GameMain* main, int32_t item, int32_t* member, bool* armour);
  void Temper(GameMain* main);
};

void RegisterShopTemperClasses();
