// The equipment menu of the camp: a member is chosen with the selector, one
// of the four slots with the slot list, then an item for it from the owned
// items that fit; the status panel compares, the information pane shows the
// candidate. The slot lists of this menu and of the skill menu share one
// form: four buttons whose decisions wait, as pending, for the owner.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

class CKrQuiCampCharaSelect;
class CKrQuiCharaPreview;
class CKrQuiCharaStatus;
class CKrQuiItemCaption;
class CKrQuiItemInfo;
class CKrQuiItemListBtn;
class CKrQuiItemListMenu;

constexpr int32_t kEquipSlotButtons = 4;
constexpr int32_t kEquipFirstSlotPart = 34;  // weapon 34, armour 35, accessories 36 and 37

// The four slot buttons and the decision waiting for the owner.
class CKrQuiEquipSlotList : public CKrQuiWindowBase {
public:
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  CKrQuiWindowBase* slots[kEquipSlotButtons] = {};
  int32_t member = 0;
  int32_t pendingPart = -1;
  int32_t pendingState = 0;

protected:
  void BindSlots(const char* const names[kEquipSlotButtons]);
};

class CKrQuiEquipItemList : public CKrQuiEquipSlotList {
public:
  void BindParts() override;
  void MoveCursor() override;
  // The slot rows show the member's weapon, armour and accessories (member
  // 10 or more: nothing changes).
  void SetMember(int32_t member);
};

class CKrQuiEquipSkillList : public CKrQuiEquipSlotList {
public:
  void BindParts() override;
};

class CKrQuiEquipMenu : public CKrQuiWindowBase {
public:
  static constexpr int32_t kForceRefresh = -99999;

  void Refresh() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  void OnExitBtn(int32_t state);
  void OnAutoEquip(int32_t state);
  void SelectMember(int32_t member);
  void OpenItemChoice(int32_t slotIndex, int32_t current, CKrQuiWindowBase* slotButton);
  void BackToSlotChoice();

  int32_t mode = 0;  // 0 choosing a slot, 1 choosing an item
  int32_t pageKeysArmed = 0;
  int32_t member = 0;
  int32_t lastShown = -1;
  int32_t slotKind = 0;
  int32_t accessoryIndex = 0;
  CKrQuiWindowBase* chosenSlot = nullptr;

  CKrQuiCharaPreview* preview = nullptr;
  CKrQuiItemListMenu* itemList = nullptr;
  CKrQuiItemCaption* caption = nullptr;
  CKrQuiCharaStatus* status = nullptr;
  CKrQuiItemInfo* info = nullptr;
  CKrQuiCampCharaSelect* select = nullptr;
  CKrQuiEquipItemList* slotList = nullptr;
  CKrQuiItemListBtn* equipped = nullptr;
  CKrQuiWindowBase* autoEquipButton = nullptr;
  CKrQuiWindowBase* autoEquipCaption = nullptr;
  CKrQuiWindowBase* helpBelt = nullptr;

private:
  int32_t SelectedMember() const;
};

// One tick of the member screens' page keys: while armed, nothing until
// "PageR" and "PageL" are both up (then disarmed); disarmed, "PageR" pages
// the selector forward and "PageL" back. True when a key paged.
bool StepPageKeys(int32_t* armed, CKrQuiCampCharaSelect* select);

// Registers the equipment screens' window classes with the window factory.
void RegisterEquipMenuClasses();
