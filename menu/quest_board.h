// The quest board: a menu an event opens at a board in the world. It lists
// the quests that board offers and shows them with the quest contents;
// moving the cursor onto a quest not yet known takes it, and a quest with a
// marker puts that marker on the minimap.
#pragma once

#include <cstdint>

#include "menu/diary_menu.h"

struct QuestEntry;

// Shares the quest page's parts, marks and contents.
class CKrQuiBoardMenu : public CKrQuiQuestMenu {
public:
  // Clears the scene's quest board number: the board is closed.
  ~CKrQuiBoardMenu() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Show(int32_t on, int32_t immediate, int32_t recursive) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;
  void SelectBoardQuest(int32_t index);

  int32_t count = 0;
  const QuestEntry* table = nullptr;
  int32_t pressState = -1;
  int32_t pressKind = 0;
};

void RegisterQuestBoardClasses();
