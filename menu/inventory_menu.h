// The item menu's inventory page: every catalogue item of an inventory
// group, owned or not, in a grid of ten cells a row under a header per
// group, scrolled through seventy recycled cell windows. Read-only: the
// cursor only shows the item in the shared caption.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/menu_window.h"

class CKrQuiItemCaption;
class GameMain;

constexpr int32_t kInvCellWindows = 70;
constexpr int32_t kInvFirstPart = 38;  // cell window i has part id 38 + i
constexpr int32_t kInvColumns = 10;
constexpr float kInvCellPitch = 80.0f;
// Cell values: 0 or more an obtained item, -1 one not obtained yet, -2 blank.
constexpr int32_t kInvNotObtained = -1;
constexpr int32_t kInvBlank = -2;

class CKrQuiInventoryListBtnMenu : public CKrQuiWindowBase {
public:
  void BindParts() override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;

  int32_t value = kInvBlank;
  int32_t index = 0;
  CKrQuiWindowBase* button = nullptr;  // "INVLISTBTN"
};

// A group's header row: its name and "obtained / existing".
class CKrQuiGroupInvBtnMenu : public CKrQuiWindowBase {};

class CKrQuiInventoryMenu : public CKrQuiWindowBase {
public:
  ~CKrQuiInventoryMenu() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;
  void MoveCursor() override;

  // Lays the cell windows over the rows the scroll position shows; the
  // first row shown.
  int32_t RefreshGrid();
  CKrQuiInventoryListBtnMenu* Cell(int32_t i) const;
  // The grid row the first cell window shows at the scroll position.
  int32_t FirstShownRow() const;

  int32_t* cells = nullptr;  // "invmlist"
  int32_t cellCount = 0;
  int32_t cursorItem = -1;
  float position = 0.0f;  // pixels, 0 at the top, negative downwards
  float velocity = 0.0f;
  int32_t cursorCell = 0;
  int32_t topRow = 0;
  int32_t bottomLimit = 0;  // content height minus the visible height
  int32_t pendingPart = -1;
  int32_t pendingCode = 0;
  CKrQuiWindowBase* pendingHit = nullptr;
  CKrQuiItemCaption* caption = nullptr;
  std::vector<int32_t> headerRows;  // the row of each shown group's header

private:
  // The cursor cell after a move up (-1) or down (+1): the same column or the
  // nearest entry to its left in the next row holding one; unchanged when no
  // row holds an entry.
  int32_t VerticalMove(int32_t from, int32_t direction) const;
};

// The scroll bar of the grid: shown when scrolled or when the content does
// not fit; its place in the page, length and the covered part.
struct InventoryScrollBar {
  bool shown = false;
  float x = 0.0f, y = 0.0f;
  int32_t length = 0;
  float start = 0.0f, end = 0.0f;
};
void LookInventoryScrollBar(float position, int32_t bottomLimit, float visibleHeight, InventoryScrollBar* bar);

// What a cell shows of an item: its icon colour and its count in the colour
// of the count against the item's limit.
struct InventoryCellLook {
  bool shown = false;
  int32_t icon = 0;
  uint32_t iconColour = 0xFFFFFFFFu;
  int32_t total = 0;
  uint32_t countColour = 0xFFFFFFFFu;
};
void LookInventoryCell(const GameMain& scene, int32_t id, InventoryCellLook* look);

void RegisterInventoryClasses();
