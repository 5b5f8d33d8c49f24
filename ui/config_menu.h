// The button-assignment menus: which of six pad buttons performs each of the
// six battle actions (attack, guard, change, step, extra, skill). The menu
// lists the actions with their buttons; deciding one opens a popup of the
// six buttons, and the chosen button's action takes the row's old button.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

// A battle action's tag (the logical button it stands for) and its button.
constexpr int32_t kBattleActions = 6;
constexpr int32_t kSkillRowPart = 128;

// A glyph of one of the six buttons and the name of the action bound to it.
class CKrQuiConfigBtn : public CKrQuiWindowBase {
public:
  void Refresh() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;

  int32_t value = 0;   // the button 0..5 shown
  int32_t flash = -1;  // -1 idle, 0..9 while the glyph flashes after a change
  int32_t sheet = -1;  // "menu_mt3"
  int32_t sheetWidth = 0;
  int32_t sheetHeight = 0;
  int32_t variant = 0;                   // 0 a menu row, 1 a popup choice
  CKrQuiWindowBase* nameText = nullptr;  // "CONFIGBTNNAME"
  CKrQuiWindowBase* back = nullptr;      // "CONFIGBTNBACK"
};

class CKrQuiConfigMenu : public CKrQuiWindowBase {
public:
  void Refresh() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  // Each takes the input's state: 3 decides, any other value only marks.
  void OnDefaultBtn(int32_t state);
  void OpenKeyChoice(int32_t state, int32_t rowPart, CKrQuiWindowBase* row);

  // "ATTACKBTN", "STEPBTN", "GUARDBTN", "CHANGEBTN", "EXTRABTN", "SKILLBTN".
  CKrQuiConfigBtn* rows[kBattleActions] = {};
  int32_t pendingPart = -1;
  int32_t pendingEvent = 0;
  CKrQuiWindowBase* pendingWindow = nullptr;
  CKrQuiWindowBase* caption = nullptr;  // "ITEMCAPTION"
  int32_t lastCaptionId = -1;
};

// The popup of the six buttons ("CONFIGKEYMENU").
class CKrQuiConfigKeyMenu : public CKrQuiWindowBase {
public:
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  // "CIRCLEBTN", "CROSSBTN", "TRIANGLEBTN", "SQUAREBTN", "LBTN", "RBTN".
  CKrQuiConfigBtn* choices[kBattleActions] = {};
  CKrQuiWindowBase* opener = nullptr;  // the menu's row that opened the popup
  CKrQuiConfigBtn* current = nullptr;  // "NOWBTN": the row's present button
  int32_t pendingPart = -1;
  int32_t pendingEvent = 0;
  CKrQuiWindowBase* pendingWindow = nullptr;
};

// Gives the action of the tag the button, in the running game and in the
// settings record.
void AssignBattleButton(int32_t tag, int32_t button);

void RegisterConfigMenuClasses();
