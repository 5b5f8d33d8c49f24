// The generic scrolling list: up to 1000 entries shown through ten recycled
// row windows, with smooth scrolling, a key and pad cursor that wraps, page
// jumps, pointer, drag and wheel input, group headers that stick at the top
// while their section is in view, and a scroll bar. Owners fill it with
// SetList and read decidedIndex / decidedId after its update.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

class CKrQuiDiaryListBtn;

// One entry. Owners build arrays of them.
struct ListEntry {
  int32_t id = -1;             // the owner's id; -1 shows the entry in its not-yet-known form
  const char* text = nullptr;  // tagged text, or null
  int32_t group = 0;           // non-zero: a group header
  intptr_t extra = 0;          // not read by the list
  int32_t flag = 0;            // game flag giving the entry's state; 0 none
  int32_t mark = 0;            // with flag: selects state 0 or 1
};

constexpr int32_t kListEntries = 1000;
constexpr int32_t kListGroups = 32;
constexpr int32_t kListRows = 10;
constexpr float kListRowHeight = 48.0f;
constexpr int32_t kListFirstRowPart = 38;  // row slot i has part id 38 + i
constexpr int32_t kListKindGroup = 10;     // the group header rows

// While 1 a shown list takes wheel turns only with the pointer over it
// (another pane beside it takes them otherwise); while 0 it takes them all.
// The diary sets it.
extern int32_t DiaryWheelByPointer;

class CKrQuiDiaryListMenu : public CKrQuiWindowBase {
public:
  ~CKrQuiDiaryListMenu() override = default;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;
  void MoveCursor() override;

  // Copies the first 1000 entries and builds the rows of the list's kind;
  // headers past the 32nd are plain entries. The cursor goes to the top.
  void SetList(const ListEntry* list, int32_t count);
  // The cursor on the entry; an index outside the entries changes nothing.
  void SetCursor(int32_t index, int32_t immediate);
  // The id of the entry under the cursor; -1 without focus or outside the
  // entry table.
  int32_t GetCursorId() const;
  // The entry index under the cursor: -1 without a focused row or when that
  // row's focus count is 0.
  int32_t GetCursorIndex() const;
  // The text an empty list shows at its origin (the story list's system
  // text 203); null for the other kinds and for a list with entries.
  const char* EmptyListText() const;
  // Lays the rows out for the scroll position; the entry in row slot 0.
  int32_t LayoutRows(float position);

  float scrollPos = 0.0f;    // 0 at the top, negative scrolled down
  float scrollSpeed = 0.0f;  // menu units per 30 Hz tick
  int32_t cursorRow = 0;     // row slot r shows entry topIndex + r - 2
  int32_t topIndex = 0;
  int32_t entryCount = 0;
  ListEntry entries[kListEntries];
  int32_t pendingPart = 0;
  int32_t pendingEvent = 0;
  int32_t decidedIndex = -1;
  int32_t decidedId = -1;
  int32_t listKind = 0;
  int32_t groupCount = 0;

private:
  CKrQuiDiaryListBtn* Row(int32_t slot) const;
  bool IsHeader(int32_t index) const;
  bool FirstGroupSticks() const;
  // Pointer-mode scrolling: drag and wheel, the cursor kept in view and the
  // pull to a sticky header.
  void PointerScroll(int32_t first);
  // Key-mode glide to the top entry.
  void GlideToTop();
  void Springs();
  void Decide();
  bool InsideTouchRect(float x, float y) const;
  // Keeps the cursor within the rows and the view within the entries, and
  // lays the rows out again when the view had to move.
  void Normalise(int32_t minRow);
};

// A row window of the list: it shows one entry in the style of the list's
// kind.
class CKrQuiDiaryListBtn : public CKrQuiWindowBase {
public:
  void BindParts() override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;
  virtual void DrawItem(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text, float x, float y, float alpha,
                        float scale);

  // Stores the entry and its state from the game flag.
  void SetEntry(int32_t id, const char* text, int32_t group, int32_t flag, int32_t mark);
  void ClearEntry();
  // The kind of the list holding the row; -1 outside a list.
  int32_t ListKind() const;

  CKrQuiWindowBase* button = nullptr;  // "DIARYLISTBTN"
  int32_t entryId = -1;
  const char* entryText = "";
  int32_t rowIndex = 0;  // the row slot, or the entry index of a group header row
  int32_t empty = 0;
  int32_t isGroup = 0;
  int32_t state = -1;  // -1, 0, 1, 3 or 99
};

// The row state of an entry: -1 without a flag; the flag's value 3 or 99
// as it stands; else 1 without a mark and 0 with one.
int32_t ListEntryState(int32_t flag, int32_t mark);

// Scrolling shared by the lists (positions in menu units, 0 at the top and
// negative scrolled down). The key-mode glide towards target, snapping once
// the next step would reach it.
void GlideListScroll(float* position, float* velocity, float target);
// One tick of motion with friction, then the springs that pull an
// overscroll back to 0 or to limit, snapping within 0.1.
void StepListScroll(float* position, float* velocity, float limit);
// The part id of a list's row window that a pointer hit names when the hit
// counts: value 0, on the region the current touch began on, a part id of
// the rows firstPart.. firstPart + rows - 1; else -1.
int32_t ListRowPartHit(const CKrQuiWindowBase* hit, int32_t regionId, uint32_t value, int32_t firstPart,
                       int32_t rows);
// Keeps the cursor row within minRow..maxRow by moving the top entry, the
// view within the entries and the cursor on an entry; true when the top
// entry moved or the cursor was past the last entry.
bool ClampListCursor(int32_t* top, int32_t* row, int32_t minRow, int32_t maxRow, int32_t count, int32_t viewRows);

// The cells that the key-config (kind 7), extra-option (8) and ranking (9)
// rows draw beside their text; null: the text only.
using ListCellDrawer = void (*)(CKrQuiDiaryListBtn* row, GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text,
                                float x, float y, float alpha, float scale);
void SetListCellDrawer(int32_t kind, ListCellDrawer drawer);
