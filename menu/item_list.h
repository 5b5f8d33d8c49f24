// The item screens' shared windows: the scrolling item (or skill) list of up
// to 2017 entries shown through eight recycled rows of 82 pixels, four of
// them visible; its row window; the caption pane and the information pane.
// Owners fill the list with SetList and read the decided entry after each
// update; the list never sorts or filters.
#pragma once

#include <cstdint>

#include "ui/menu_widgets.h"
#include "ui/menu_window.h"
#include "ui/window_draw.h"

constexpr int32_t kItemListEntries = 2017;
constexpr int32_t kItemListRows = 8;
constexpr float kItemRowHeight = 82.0f;
constexpr int32_t kItemListFirstPart = 38;  // row window i has part id 38 + i

// How the owner wants the rows shown. Passed by value to SetList, which
// keeps a copy, and on to every row.
struct ListSubData {
  int32_t listMode = -1;        // 0 buy, 1 sell, 2 upgrade, 3..7 mix, 8 attribute preview, 9 bare; else plain
  int32_t referenceValue = -1;  // 2 selects the second attribute icon set
  int32_t compareItem = -1;     // the item the attribute values are compared with; -1 none
};

// The row kinds the list modes give.
enum ItemRowKind : int32_t {
  kItemRowPlain = 0,
  kItemRowBare = 1,
  kItemRowBuy = 2,
  kItemRowSell = 3,
  kItemRowUpgrade = 4,
  kItemRowMix = 5,
  kItemRowPreview = 6,
};
int32_t ItemRowKindOf(int32_t listMode);

class GameMain;

// What a row shows of its entry, worked out from the game's items; colours
// before the window colour is applied, 0 standing for the window colour.
struct ItemRowLook {
  static constexpr int32_t kMaterials = 4;
  static constexpr int32_t kAttributes = 8;
  static constexpr int32_t kNameBytes = 256;

  bool shown = false;  // an entry with an item record
  int32_t icon = 0;
  uint32_t iconColour = 0xFFFFFFFFu;  // also the name's
  char name[kNameBytes] = {};
  bool countShown = false;
  int32_t count = 0;
  int32_t countCell = 0;                    // pixels per digit
  float countLeft = 0.0f, countRight = 0.0f;  // the box, as offsets in the row
  uint32_t countColour = 0xFFFFFFFFu;
  bool priceShown = false;
  int32_t price = 0;
  uint32_t priceColour = 0xFFFFFFFFu;
  int32_t materials = 0;  // shown, without gaps
  int32_t materialIcons[kMaterials] = {};
  int32_t materialCounts[kMaterials] = {};
  uint32_t materialColours[kMaterials] = {};
  bool attributesShown = false;
  // By position, left to right: attack, absorb, critical, SP, poison,
  // paralysis, flame, freeze.
  int32_t values[kAttributes] = {};
  int32_t valueIcons[kAttributes] = {};
  uint32_t valueColours[kAttributes] = {};
  int32_t valueFields[kAttributes] = {};
};
// The look of an entry in a row of the kind at the scale.
void LookItemRow(const GameMain& main, int32_t id, int32_t rowKind, int32_t referenceValue, int32_t compareItem,
                 float scale, ItemRowLook* look);

class CKrQuiItemListMenu : public CKrQuiWindowBase {
public:
  ~CKrQuiItemListMenu() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;
  void MoveCursor() override;

  // Keeps the first 2017 entries; marks may be null (zeros). The sub-data
  // block (size bytes, null or 0: plain rows) is copied. The cursor goes to
  // the top.
  void SetList(const int32_t* ids, const int32_t* marks, int32_t count, const void* subData, int32_t size);
  // Re-fills the rows for the scroll position; the entry in row window 0.
  int32_t RefreshRows();
  // The id under the cursor; -1 without a focused row.
  int32_t GetCursorItem() const;
  // The cursor on the first entry of the id, in the fourth visible row; an
  // id not in the list changes nothing.
  void SetCursorToItem(int32_t id, int32_t immediate);
  // The cursor on entry k, in the fourth visible row (higher near the top).
  void SetCursorToEntry(int32_t k, int32_t immediate);

  float scrollPos = 0.0f;    // 0 shows entry 0 in the first visible row; negative scrolled down
  float scrollSpeed = 0.0f;  // pixels per 30 Hz tick
  int32_t cursorRow = 2;     // the focused row window; 2..5 visible
  int32_t topEntry = 0;      // the entry in row window 2
  int32_t entryCount = 0;
  int32_t ids[kItemListEntries];
  int32_t marks[kItemListEntries];
  int32_t pendingRow = -1;
  int32_t pendingCode = 0;
  int32_t decidedEntry = -1;
  int32_t decidedId = -1;
  int32_t decidedMark = 0;
  int32_t listKind = 0;  // 0 item rows, 1 skill rows
  void* subData = nullptr;
  int32_t subDataSize = 0;

private:
  CKrQuiListBtn* Row(int32_t index) const;
  bool InsideTouchRect(float x, float y) const;
  void FreeSubData();
};

class CKrQuiItemListBtn : public CKrQuiListBtn {
public:
  void BindParts() override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  void DrawItem(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text, float x, float y, float opacity,
                float scale) override;
  // (id, mark, sub-data block, its size in bytes)
  void SetItem(intptr_t id, intptr_t mark, intptr_t block, intptr_t size) override;
  void SetValue(int32_t value) override;
  int32_t GetValue() const override;
  void SetState(int32_t state) override;
  int32_t GetState() const override;

  int32_t entryId = -1;  // -1 empty, -2 the special first entry
  int32_t compareItem = -1;
  int32_t markWord = 0;
  int32_t rowState = 0;  // 0 holds an entry, 1 empty
  int32_t rowValue = 0;  // the row window's index
  int32_t rowKind = kItemRowPlain;
  int32_t referenceValue = -1;
  CKrQuiWindowBase* button = nullptr;  // "ITEMLISTBTN"
};

// Whether the point (menu units) lies inside the window's touch rectangle
// where the window last stood.
bool InsideHitRect(const CKrQuiWindowBase& w, float x, float y);

// A list row's drawing: nothing for an empty row (state 1), else the
// window's own and then DrawItem at the row's place, gliding with its move,
// at the alpha of the row's part (the row's own without one).
void DrawListRow(CKrQuiListBtn* row, const CKrQuiWindowBase* part, int32_t state, GraphicSystem* graphics,
                 CTexMgr* tex, TextRenderer* text);
// The 96 x 96 mark cell of the menu parts sheet (texels 576..672 by
// 96..192) over the rectangle (x0, y0)..(x1, y1).
void DrawMarkCell(CTexMgr* tex, float x0, float y0, float x1, float y1, float alpha, uint32_t colour);

// What the caption shows: its name line, the short text beside it and the
// help text, and the icon (an item icon or a skill icon; -1 none).
struct CaptionLook {
  static constexpr int32_t kLineBytes = 256;
  bool shown = false;
  int32_t itemIcon = -1;
  int32_t skillIcon = -1;
  char name[kLineBytes] = {};
  char beside[kLineBytes] = {};
  const char* help = "";
};

class CKrQuiItemCaption;
void LookItemCaption(const GameMain& main, const CKrQuiItemCaption& caption, CaptionLook* look);

// The caption pane: an item, a skill slot or two free lines.
class CKrQuiItemCaption : public CKrQuiWindowBase {
public:
  static constexpr int32_t kModeNone = 0;
  static constexpr int32_t kModeItem = 1;
  static constexpr int32_t kModeSkill = 2;
  static constexpr int32_t kModeFree = 3;
  static constexpr int32_t kTextBytes = 256;

  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  // Copies both texts (cut to 255 characters; null clears) and shows them.
  using CKrQuiWindowBase::SetText;
  void SetText(const char* title, const char* body);

  char title[kTextBytes] = {};
  char text[kTextBytes] = {};
  int32_t mode = kModeNone;
  int32_t itemId = -1;  // item mode; -2 the special first entry
  int32_t member = 0;   // skill mode: party member 0..5
  int32_t slot = 0;     // skill mode: skill slot 0..12; -2 the special first entry
};

// The information pane: its parts, whose texts the owners write.
class CKrQuiItemInfo : public CKrQuiWindowBase {
public:
  static constexpr int32_t kAttributes = 8;
  void BindParts() override;
  // The item's name, bases and attribute values (-1 or no record: dashes and
  // blanks); against a compared item each value lower than the compared
  // one's gets "#595c", each higher "#900c".
  void SetItemInfo(int32_t item, int32_t compared);

  CKrQuiWindowBase* name = nullptr;
  CKrQuiWindowBase* strength = nullptr;
  CKrQuiWindowBase* defence = nullptr;
  CKrQuiWindowBase* newStrength = nullptr;
  CKrQuiWindowBase* newDefence = nullptr;
  CKrQuiWindowBase* attributes[kAttributes] = {};
  CKrQuiWindowBase* newAttributes[kAttributes] = {};
};

// Registers the item screens' window classes with the window factory.
void RegisterItemListClasses();
