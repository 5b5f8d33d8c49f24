// The key-config menu: the 34 configurable actions with three keyboard and
// mouse slots and three pad slots each. A binding is captured from the next
// input of the column's kind; leaving tests the bindings for conflicts and
// writes them to the settings file.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

class CKrQuiDiaryListMenu;

// Shared by the menu and the rows that draw the bindings.
struct KeyConfigState {
  int32_t column = 1;  // 0 keyboard and mouse, 1 pad
  int32_t slot = 0;    // 0..2
  int32_t capturing = 0;
  int32_t capturedIndex = 0;
};
extern KeyConfigState KeyConfig;

// One line of the menu: its config index and help texts by column.
struct KeyConfigLine {
  int32_t configIndex;
  int32_t padHelp;
  int32_t keyHelp;
};
constexpr int32_t kKeyConfigLines = 34;
extern const KeyConfigLine KeyConfigOrder[kKeyConfigLines];

// Whether the config index's binding is fixed in the column.
bool IsFixedBinding(int32_t configIndex, int32_t column);

class CKrQuiKeyConfigMenu : public CKrQuiWindowBase {
public:
  void Refresh() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  // One tick of a capture: true when it ended (bound or cancelled).
  bool CaptureStep();

  CKrQuiDiaryListMenu* list = nullptr;  // "KEYCONFIGLIST"
  CKrQuiWindowBase* caption = nullptr;  // "ITEMCAPTION"
  int32_t lastIndex = -1;
  int32_t pendingPart = -1;
  int32_t pendingEvent = 0;
  CKrQuiWindowBase* pendingWindow = nullptr;

private:
  void ShowHeading();
  void ShowHelp(int32_t line);
  void ActOn(int32_t configIndex, bool clearing);
  void TryExit();
};

class CKrQuiDiaryListBtn;
// The binding cell of a row (list kind 7): the binding of the row's action
// in the shown slot and column as a glyph or a name; during a capture only
// the captured row's.
void DrawKeyConfigCell(CKrQuiDiaryListBtn* row, GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text, float x,
                       float y, float alpha, float scale);

void RegisterKeyConfigMenuClasses();
