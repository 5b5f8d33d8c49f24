// The camp's item menu: a tab strip over three pages sharing one caption,
// using consumables on a party member, choosing the active magic item, and
// the inventory collection (menu/inventory_menu.h).
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

class CKrQuiItemCaption;
class CKrQuiItemListBtn;
class CKrQuiItemListMenu;
class CKrQuiTab;
class GameMain;

// The item menu keeps its page (GameMain::itemMenuOrigin), last used item
// and magic-item cursor (GameMain::itemMenuLastItem, itemMenuMagicCursor)
// in the game scene between openings. The inventory lock: non-zero, the
// inventory page cannot be reached.
extern int32_t InventoryLockWord;

// Page ids: the ids of the tab strip's tabs.
constexpr int32_t kItemPageUse = 156;
constexpr int32_t kItemPageMagic = 157;
constexpr int32_t kItemPageInventory = 158;

class CKrQuiUseItemMenu;
class CKrQuiMagicItemMenu;

class CKrQuiItemMenuTop : public CKrQuiWindowBase {
public:
  void Refresh() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  // Shows the page (-1 the use page; an unknown id the use page too) and
  // remembers it.
  void SelectPage(int32_t id);

  CKrQuiTab* tab = nullptr;
  CKrQuiUseItemMenu* usePage = nullptr;
  CKrQuiMagicItemMenu* magicPage = nullptr;
  CKrQuiWindowBase* inventoryPage = nullptr;
  CKrQuiItemCaption* caption = nullptr;
  CKrQuiWindowBase* exit1 = nullptr;
  CKrQuiWindowBase* exit2 = nullptr;
  int32_t page = -1;
  int32_t pendingPart = -1;
  int32_t pendingCode = 0;
  CKrQuiWindowBase* pendingHit = nullptr;
};

// Member windows of the use page's member list carry the part ids 112..117,
// one per place of the party list.
constexpr int32_t kUseMemberFirstPart = 112;
constexpr int32_t kUseMembers = 6;

class CKrQuiUseItemMenu : public CKrQuiWindowBase {
public:
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Show(int32_t on, int32_t immediate, int32_t recursive) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  // 1: choose a member for the decided item; 0: back to the item list.
  void SetStep(int32_t value);
  // Rebuilds the usable list and makes it active again.
  void ReturnToList();

  int32_t step = -1;  // -1 setting up, 0 choosing an item, 1 choosing the member
  int32_t spare = -1;
  int32_t currentItem = -1;
  int32_t pendingPart = -1;
  int32_t pendingCode = 0;
  CKrQuiWindowBase* pendingHit = nullptr;
  CKrQuiWindowBase* charaList = nullptr;
  CKrQuiItemListMenu* itemList = nullptr;
  CKrQuiItemListBtn* itemButton = nullptr;
  CKrQuiWindowBase* helpBelt = nullptr;
  CKrQuiItemCaption* caption = nullptr;
  CKrQuiTab* tab = nullptr;
  int32_t targetMember = -1;  // character index

private:
  // The character index the member window at the party-list place shows;
  // -1 for an empty place.
  static int32_t MemberAt(const GameMain* scene, int32_t place);
};

// The magic-item buttons carry the part ids 159..166.
constexpr int32_t kMagicButtons = 8;
constexpr int32_t kMagicFirstPart = 159;

class CKrQuiMagicItemBtnMenu : public CKrQuiWindowBase {
public:
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  int32_t itemId = -1;
};

class CKrQuiMagicItemMenu : public CKrQuiWindowBase {
public:
  void Refresh() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  int32_t ids[kMagicButtons] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t cursor = 0;
  CKrQuiMagicItemBtnMenu* buttons[kMagicButtons] = {};
  int32_t pendingPart = -1;
  int32_t pendingCode = 0;
  CKrQuiWindowBase* pendingHit = nullptr;
  CKrQuiItemCaption* caption = nullptr;
};

// What a magic-item button shows: nothing for an item not obtained; white
// when owned, grey at a count of 0; the mark while its group is the active
// magic item.
struct MagicItemLook {
  bool shown = false;
  uint32_t colour = 0xFFFFFFFFu;
  bool marked = false;
};
void LookMagicItem(const GameMain& scene, int32_t id, MagicItemLook* look);

void RegisterItemMenuClasses();
