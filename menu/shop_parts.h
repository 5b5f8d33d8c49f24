// The parts the shop screens are built from: the item-category tab bar, the
// money panel, the quantity drum, the character list and the owned-count
// part, with the pending input that every shop screen keeps and the pointer
// handler they share.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

class GameMain;
class CKrQuiCharaStatus;
struct ShopEntry;
struct ShopRecord;
class CKrQuiShopTab;

constexpr int32_t kShopCategories = 8;
constexpr int32_t kShopFirstCategoryPart = 137;  // TOOLBTN .. PLANTMATBTN: 137 .. 144
constexpr int32_t kShopMoneyLimit = 9999999;
// The item category bit of each shop category index.
constexpr int32_t kShopCategoryBits[kShopCategories] = {8, 1, 2, 4, 16, 32, 64, 128};
// The category bit of the index; 0 outside 0..7.
int32_t ShopCategoryBit(int32_t category);

// A condition holds when its flag id is below 1 or the game flag (read as a
// signed value; ids above 4999 read 0) is at least the minimum; an entry
// with all four holding is offered.
bool ShopEntryHolds(const GameMain& main, const ShopEntry& entry);

// The shop the screens show; null without a game or a current shop.
const ShopRecord* CurrentShop();

// The item's name; empty without a record or a name.
const char* ShopItemName(int32_t item);

// A refusal: sound 6 and the notice of the system text.
void ShopRefuse(int32_t text);

// The input a shop screen acts on once at the end of its update. Only code 3
// decides; any other code only marks the hit part.
struct ShopPendingInput {
  int32_t partId = -1;
  int32_t code = 0;
  CKrQuiWindowBase* hit = nullptr;
  void Set(int32_t part, int32_t c, CKrQuiWindowBase* window) {
    partId = part;
    code = c;
    hit = window;
  }
  void Clear() { Set(-1, 0, nullptr); }
};

// The keys of a service screen in key mode, when it can take input: "Back"
// makes EXITBTN (part 1) pending; while confirming "Enter" makes OKBTN (part
// 4) pending, otherwise the page keys turn the tab bar and the cursor item
// becomes -999 so that the next update takes it afresh. True when a key was
// handled.
bool ShopScreenKeys(CKrQuiWindowBase* screen, ShopPendingInput* pending, CKrQuiShopTab* tab, bool confirming,
                    int32_t* cursorItem);

// The pointer handler of the shop screens: nothing while the window is not
// visible; a hit on the region where the touch began with value 0 becomes
// the pending input (its part id, the state as code, the part).
CKrQuiWindowBase* ShopOnPointer(CKrQuiWindowBase* window, ShopPendingInput* pending, int32_t regionId,
                                int32_t event, uint32_t state, uint32_t value);

// The tab bar of item categories. Kinds: 0 buying, 1 selling, 2 tempering
// equipment, 3..7 the five mixing services, 8 tempering materials.
class CKrQuiShopTab : public CKrQuiWindowBase {
public:
  CKrQuiShopTab();
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Show(int32_t on, int32_t immediate, int32_t recursive) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  // A negative kind takes the kind stored last.
  void SetupTabs(int32_t kind, int32_t excludedItem);
  void NextTab();
  void PrevTab();
  void SelectCategory(int32_t category);
  // The category index at the current position; -1 none.
  int32_t CurrentCategory() const;

  int32_t currentTab = 0;
  int32_t tabCount = 0;
  int32_t categories[kShopCategories];
  CKrQuiWindowBase* buttons[kShopCategories] = {};
  int32_t kind = -1;  // -1: the last word of the layout block

private:
  void BindButtons();
  void Lay();
};

// The money panel: the money, the price and what is left (buying) or the
// total (selling); 39 high while browsing, raised to 103 for the quantity.
class CKrQuiShopMoney : public CKrQuiWindowBase {
public:
  static constexpr float kLowHeight = 39.0f;
  static constexpr float kHighHeight = 103.0f;
  static constexpr float kRaise = 64.0f;

  void BindParts() override;
  void Refresh() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Show(int32_t on, int32_t immediate, int32_t recursive) override;

  void UpdateTexts();
  void Raise();
  void Lower();
  // 0 buying, 1 selling.
  void SetMode(int32_t mode, int32_t immediate);

  int32_t raised = 0;
  int32_t mode = 0;
  int32_t money = 0;
  int32_t price = 0;
  float layoutY = 0.0f;
  CKrQuiWindowBase* moneyText = nullptr;
  CKrQuiWindowBase* priceLabel = nullptr;
  CKrQuiWindowBase* priceText = nullptr;
  CKrQuiWindowBase* leftLabel = nullptr;
  CKrQuiWindowBase* leftText = nullptr;
  CKrQuiWindowBase* sellPriceLabel = nullptr;
  CKrQuiWindowBase* sellPriceText = nullptr;
  CKrQuiWindowBase* totalLabel = nullptr;
  CKrQuiWindowBase* totalText = nullptr;
  CKrQuiWindowBase* frame = nullptr;

private:
  void StartMove();
};

// The party's money set to the amount held within 0 to 9,999,999, and shown
// on the panel when there is one.
void SetShopMoney(GameMain& main, CKrQuiShopMoney* panel, int64_t amount);

// The quantity drum: wheel, keys and drags turn it, it snaps to whole
// numbers and ticks (sound 3) at each new one.
class CKrQuiShopDrumMenu : public CKrQuiWindowBase {
public:
  static constexpr int32_t kDrumPart = 145;

  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;

  void SetRange(int32_t minimum, int32_t maximum);
  // Minimum, maximum and the three values at the value clamped into them.
  void Start(int32_t minimum, int32_t maximum, float value);
  // The value rounded to the nearest whole number.
  int32_t Value() const;

  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t movedByHand = 0;
  float value = 0.0f;
  float announced = 0.0f;
  float shown = 0.0f;
};

// The six status parts over the party list, comparing an item for each.
class CKrQuiShopCharaList : public CKrQuiWindowBase {
public:
  static constexpr int32_t kSlots = 6;
  static constexpr int32_t kFirstStatusPart = 112;  // CHARASTATUS1 .. 6: 112 .. 117

  // Brings the party order up to date first, so that the slots show the
  // party as it stands.
  CKrQuiShopCharaList();
  void BindParts() override;
  void Show(int32_t on, int32_t immediate, int32_t recursive) override;
  void SetEnabled(int32_t on, int32_t immediate, int32_t recursive) override;

  void SetItem(int32_t item, int32_t slotKind, int32_t accessoryIndex);
  // The member of the party-list slot; -1 for an empty slot.
  static int32_t SlotMember(int32_t slot);

  CKrQuiCharaStatus* parts[kSlots] = {};
};

// The owned count of the item under the cursor.
class CKrQuiShopItemNum : public CKrQuiWindowBase {
public:
  void BindParts() override;
  void SetItem(int32_t item, int32_t withVariants);

  CKrQuiWindowBase* number = nullptr;
};

void RegisterShopPartClasses();
