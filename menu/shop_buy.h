// The buy screen and the five mixing screens: browse the offers of a
// category, pick one, choose a quantity on the drum, confirm, pay (and give
// the materials when mixing), receive the items and, when a member can wear
// what came, equip it at once.
#pragma once

#include <cstdint>

#include "menu/shop_parts.h"
#include "ui/menu_window.h"

class CKrQuiItemCaption;
class CKrQuiItemListBtn;
class CKrQuiItemListMenu;
struct ListSubData;
struct MixRecipe;

// Steps of the screens.
enum ShopBuyStep : int32_t {
  kShopBrowsing = 0,
  kShopQuantity = 1,
  kShopEquipChoice = 2,
};

// The recipe that makes the item; null without one.
const MixRecipe* ShopRecipe(int32_t item);
// The extra records (ids 1000..1999) that are free.
int32_t FreeExtraSlots(const GameMain& main);

// The list part: the offers of one category into its item list.
class CKrQuiShopBuyMenuSub : public CKrQuiWindowBase {
public:
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;

  virtual bool IsOffered(const ShopEntry& entry) const;
  virtual void GetListSubData(ListSubData* out) const;
  virtual const ShopEntry* GetEntries(const ShopRecord& shop) const;
  virtual int32_t GetEntryCount(const ShopRecord& shop) const;

  // Category c's offered entries, in table order (none for c outside 0..7).
  virtual void FillList(int32_t category);

  int32_t category = 0;
  CKrQuiItemListMenu* itemList = nullptr;
  CKrQuiShopTab* tab = nullptr;

protected:
  void BindListParts();
};

// Kind k (0..4) is the mixing service with bit 8 << k.
class CKrQuiShopMixMenuSub : public CKrQuiShopBuyMenuSub {
public:
  void BindParts() override;
  bool IsOffered(const ShopEntry& entry) const override;
  void GetListSubData(ListSubData* out) const override;
  const ShopEntry* GetEntries(const ShopRecord& shop) const override;
  int32_t GetEntryCount(const ShopRecord& shop) const override;

  int32_t kind = 0;
};

// The materials a quantity of an item takes, against what is owned.
class CKrQuiShopMixInfo : public CKrQuiWindowBase {
public:
  static constexpr int32_t kMaterials = 4;

  void BindParts() override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  void SetItem(int32_t item, int32_t quantity);

  CKrQuiWindowBase* itemName = nullptr;
  CKrQuiWindowBase* materialNames[kMaterials] = {};
  CKrQuiWindowBase* materialCounts[kMaterials] = {};
  int32_t shownItem = -1;
};

class CKrQuiShopBuyMenu : public CKrQuiWindowBase {
public:
  static constexpr int32_t kExitPart = 1;
  static constexpr int32_t kOkPart = 4;

  void Refresh() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  virtual void OnBack(int32_t code);
  virtual void OnOk(int32_t code);
  virtual void ResetMode();
  virtual void EnterQuantity();
  virtual void EnterEquipChoice();
  virtual void OnCursorItem(int32_t item);
  virtual void CheckQuantity(int32_t item);
  virtual int32_t Price(int32_t item, int32_t quantity);
  // The question before paying (at most bytes characters) and the sound
  // that the payment plays.
  virtual void PriceCaption(char* text, int32_t bytes, int32_t item, int32_t quantity, int32_t* sound);
  virtual void Pay(int32_t item, int32_t quantity);
  // After the payment: the items given, then the equip step when a member
  // can wear them.
  virtual void Deliver(GameMain* main, int32_t item, int32_t quantity);
  virtual void GetListSubData(ListSubData* out) const;

  ShopPendingInput pending;
  int32_t step = kShopBrowsing;
  int32_t cursorItem = -1;  // -999 forces the next update to take the cursor afresh
  int32_t chosenItem = 0;
  int32_t quantity = 0;
  CKrQuiItemListMenu* itemList = nullptr;
  CKrQuiItemCaption* itemCaption = nullptr;
  CKrQuiShopCharaList* charaList = nullptr;
  CKrQuiShopTab* tab = nullptr;
  CKrQuiShopItemNum* itemNum = nullptr;
  CKrQuiShopMoney* money = nullptr;
  CKrQuiWindowBase* numSelect = nullptr;
  CKrQuiShopDrumMenu* drum = nullptr;
  CKrQuiItemListBtn* itemButton = nullptr;
  CKrQuiWindowBase* eqMenu = nullptr;
  CKrQuiItemListBtn* eqItemButton = nullptr;

protected:
  // Refuses with sound 6 and the notice of the text.
  static void Refuse(int32_t text);
  // The drum from 1 to the limit, at 1; sound 0 and the quantity step.
  void StartQuantity(int32_t limit);
  // The limit of items with their own record: the free extra slots.
  static int32_t LimitByExtraSlots(int32_t item, int32_t limit);
  bool ListRowFocused() const;
  void SetMoney(int64_t amount);
  // The chosen item on the member whose status part holds the focus.
  void EquipChosen(GameMain* main);
};

class CKrQuiShopMixMenu : public CKrQuiShopBuyMenu {
public:
  void BindParts() override;
  void ResetMode() override;
  void EnterQuantity() override;
  void EnterEquipChoice() override;
  void OnCursorItem(int32_t item) override;
  void CheckQuantity(int32_t item) override;
  int32_t Price(int32_t item, int32_t quantity) override;
  void PriceCaption(char* text, int32_t bytes, int32_t item, int32_t quantity, int32_t* sound) override;
  void Pay(int32_t item, int32_t quantity) override;
  void GetListSubData(ListSubData* out) const override;

  // The kind of the mixing list part; 0 without one.
  int32_t Kind() const;

  CKrQuiShopMixInfo* mixInfo = nullptr;
  CKrQuiShopMixMenuSub* mixMenu = nullptr;
};

void RegisterShopBuyClasses();
