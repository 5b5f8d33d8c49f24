/*
 * Shows the catalogue as a scrolling grid in which a fixed set of cell windows is laid over the
 * rows in view. BindParts builds a flat array of cell values, ten to a row with a blank row for a
 * header, and the windows that will show it. Update runs RefreshGrid to give the windows their
 * values, scrolls, and then consumes the touch that OnPointer left pending. MoveCursor works on
 * the array index cursorCell and sets topRow, towards which Update glides. Array index and window
 * number are converted through FirstShownRow, so code that uses either must keep to that one
 * formula.
 */
#include "menu/inventory_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actor/screen_effects.h"
#include "core/memory/mem_alloc.h"
#include "core/table/item_table.h"
#include "core/table/text_db.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/key_binding.h"
#include "input/touch_region.h"
#include "menu/item_list.h"
#include "menu/menu_parts.h"
#include "render/hud_icons.h"
#include "render/text_renderer.h"
#include "ui/diary_list.h"
#include "ui/menu_factory.h"
#include "ui/window_game.h"
#include "ui/window_pool.h"
#include "ui/window_tick.h"

namespace {

constexpr int32_t kCursorSound = 2;
constexpr int32_t kOthersGroupText = 204;
constexpr float kCellTop = -42.0f;
constexpr float kCellAlphaForInput = 0.75f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0xFF7F7F7Fu;
constexpr uint32_t kPaleYellow = 0xFFFFFF7Fu;

bool Fires(const char* key, const char* stick) { return IsActionRepeat(key, 0) || IsActionRepeat(stick, 0); }

// The negative cell values blank the caption, so that stepping from an obtained item to one not
// obtained yet does not leave the old item standing there.
void CaptionOf(CKrQuiItemCaption* caption, int32_t value) {
  if (caption == nullptr) return;
  if (value >= 0) {
    caption->mode = CKrQuiItemCaption::kModeItem;
    caption->itemId = value;
  } else {
    caption->mode = CKrQuiItemCaption::kModeNone;
  }
}

}  // namespace

// ---- the grid --------------------------------------------------------------------------

CKrQuiInventoryMenu::~CKrQuiInventoryMenu() {
  if (cells != nullptr) MemFree(cells);
}

// Null covers an index outside the cell windows, children that were not allocated, and a place
// left empty because its window could not be made. Callers must test for it.
CKrQuiInventoryListBtnMenu* CKrQuiInventoryMenu::Cell(int32_t i) const {
  if (i < 0 || i >= kInvCellWindows || i >= childCount) return nullptr;
  return dynamic_cast<CKrQuiInventoryListBtnMenu*>(children[i]);
}

// May run again on the same window: the old array is freed and the count zeroed before the scene
// is looked up, so a return without a scene leaves an empty grid. The children are the cell
// windows first, then one header for each shown group.
void CKrQuiInventoryMenu::BindParts() {
  if (cells != nullptr) MemFree(cells);
  cells = nullptr;
  cellCount = 0;
  headerRows.clear();
  CGame* game = GetWindowGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) return;
  const int32_t groups = std::max<int32_t>(0, static_cast<int32_t>(game->invTable.count));
  // One more than the number of groups: the entry at index groups counts the items that stand
  // under the kOthersGroupText header.
  std::vector<int32_t> totals(static_cast<size_t>(groups) + 1);
  std::vector<int32_t> owned(static_cast<size_t>(groups) + 1);
  // An item may fall in several groups: room for every group's whole list.
  const int32_t idCapacity = (groups + 1) * kCatalogueItemCount;
  std::vector<int32_t> ids(static_cast<size_t>(idCapacity));
  int32_t shown = 0;
  int32_t idCount = 0;
  const int32_t total =
      scene->GetItemCollectionCount(totals.data(), owned.data(), &shown, ids.data(), idCapacity, &idCount);
  if (total > 0) cells = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * static_cast<uint32_t>(total), "invmlist"));
  cellCount = cells != nullptr ? total : 0;
  std::fill(cells, cells + cellCount, kInvNotObtained);

  // Every write is bounded by the cell count the collection gave.
  int32_t at = 0;
  int32_t idAt = 0;
  // The index goes on counting when the array is full, so the padding to whole rows still ends and
  // headerRows still gets consistent row numbers.
  auto put = [&](int32_t v) {
    if (at < cellCount) cells[at] = v;
    ++at;
  };
  // A group with nothing owned is left out, but its ids must still be stepped over, because ids
  // lists the groups one after another. The last group is shown even when nothing in it is owned.
  for (int32_t g = 0; g <= groups; ++g) {
    const bool groupShown = g == groups || owned[g] > 0;
    if (!groupShown) {
      idAt += totals[g];
      continue;
    }
    // The index is a multiple of ten here. With 23 items in the first group, row 0 is the blank
    // header row, cells 10 to 32 hold the items, 33 to 39 are padding, and the next header gets
    // row 4.
    headerRows.push_back(at / kInvColumns);
    for (int32_t i = 0; i < kInvColumns; ++i) put(kInvBlank);
    for (int32_t i = 0; i < totals[g]; ++i, ++idAt) put(idAt < idCount ? ids[idAt] : kInvNotObtained);
    while (at % kInvColumns != 0) put(kInvBlank);
  }

  const auto headers = static_cast<int32_t>(headerRows.size());
  AllocChildren(kInvCellWindows + headers);
  if (childCount != kInvCellWindows + headers) return;
  for (int32_t i = 0; i < kInvCellWindows; ++i) {
    CKrQuiWindowBase* w = CreateGameMenuWindow(game, "INVLISTBTNMENU", 0.0f, 0.0f);
    auto* cell = dynamic_cast<CKrQuiInventoryListBtnMenu*>(w);
    // A window of another class cannot hold a cell value, so it is released and its place in the
    // grid stays empty.
    if (w != nullptr && cell == nullptr) DestroyWindowTree(w, 1);
    if (cell == nullptr) continue;
    SetChild(i, cell);
    WindowParams& p = cell->params;
    p.x = static_cast<float>(i % kInvColumns) * kInvCellPitch + 5.0f;
    p.y = static_cast<float>(i / kInvColumns) * kInvCellPitch + kCellTop;
    p.width = p.height = 96.0f;
    p.hitLeft = p.hitTop = 0.0f;
    p.hitRight = p.hitBottom = 96.0f;
    // The region is removed while the old part id still stands, and registered again under the new
    // one. Window 12 gets part 50, which OnPointer and Update turn back into 12.
    if (p.partId > 0) RemoveTouchRegion(cell->TouchRegionId());
    p.partId = kInvFirstPart + i;
    p.buttonNo = 1;
    cell->RegisterTouchRegion();
    p.focusEffects = 1;
    p.readyEffects = 0;
    p.takeOverFlags = 3;
    cell->index = i;
  }
  int32_t y = 0;
  int32_t g = 0;
  // Here k counts headers and g counts groups; g is moved past groups with nothing owned, as when
  // the cells were laid. With owned counts 2, 0 and 5, headers 0 and 1 belong to groups 0 and 2.
  for (int32_t k = 0; k < headers; ++k, ++g) {
    while (g < groups && owned[g] == 0) ++g;
    CKrQuiWindowBase* header = CreateGameMenuWindow(game, "GROUPINVBTNMENU", 0.0f, static_cast<float>(y));
    const int32_t rows = (totals[g] + kInvColumns - 1) / kInvColumns;
    // Added before the null check, so a header that could not be made still takes up its height.
    // 23 items need 3 rows, so the group takes 80 * 4 = 320 pixels.
    y += static_cast<int32_t>(kInvCellPitch) * (1 + rows);
    if (header == nullptr) continue;
    SetChild(kInvCellWindows + k, header);
    WindowParams& p = header->params;
    // A header is just a label: it gives up its size, its touch region and its enabled state.
    p.width = p.height = 0.0f;
    if (p.partId > 0) RemoveTouchRegion(header->TouchRegionId());
    p.partId = 0;
    p.buttonNo = 0;
    p.focusEffects = 0;
    p.readyEffects = 0;
    p.takeOverFlags = 3;
    header->SetEnabled(0, 1, 1);
    if (CKrQuiWindowBase* name = header->FindByName("GROUPNAME", 0)) {
      const char* others = GetText(kOthersGroupText);
      name->SetText(g < groups ? game->invTable.records[g].name : (others != nullptr ? others : ""));
    }
    if (CKrQuiWindowBase* num = header->FindByName("GROUPNUM", 0)) {
      char line[32];
      std::snprintf(line, sizeof line, "%2d / %d", owned[g], totals[g]);
      num->SetText(line);
    }
  }
  bottomLimit = y - static_cast<int32_t>(params.clipBottom);
  // The cursor starts on the first cell that is not blank, obtained or not. That is cell 10 or a
  // later one, because row 0 belongs to a header.
  for (int32_t i = 0; i < cellCount; ++i) {
    if (cells[i] != kInvBlank) {
      cursorCell = i;
      break;
    }
  }
}

// The row changes 2 pixels before a full pitch is scrolled. Position 0 gives -82 / 80, cut to -1,
// so row 0; -77 still gives row 0, while -78 gives -160 / 80 = -2 and so row 1.
int32_t CKrQuiInventoryMenu::FirstShownRow() const {
  return -1 - static_cast<int32_t>(std::trunc((position - 82.0f) / kInvCellPitch));
}

// Window i shows column i % 10 of row first + i / 10; with first 3, window 12 shows cell 42. Rows
// outside the array read as blank without the array being touched.
int32_t CKrQuiInventoryMenu::RefreshGrid() {
  const int32_t first = FirstShownRow();
  const int32_t rows = cellCount / kInvColumns;
  const auto* focused = dynamic_cast<const CKrQuiInventoryListBtnMenu*>(focus);
  // Taken before the loop overwrites the values: the focus is handed on just from a window that
  // was showing an entry.
  const bool follow = focused != nullptr && focused->value > kInvBlank;
  for (int32_t i = 0; i < kInvCellWindows; ++i) {
    CKrQuiInventoryListBtnMenu* cell = Cell(i);
    if (cell == nullptr) continue;
    const int32_t row = first + i / kInvColumns;
    const int32_t at = row * kInvColumns + i % kInvColumns;
    cell->value = row < 0 || row >= rows ? kInvBlank : cells[at];
    // Scrolling can bring the cursor cell under another window. The focus then moves there, so
    // that the mark stays with the item and not with the window.
    if (follow && cell->value != kInvBlank && at == cursorCell && focus != cell) {
      focus->SetFocused(0, 1);
      focus = cell;
      cell->SetFocused(1, 1);
    }
    cell->params.x = static_cast<float>(i % kInvColumns) * kInvCellPitch + 5.0f;
    // Row 4 at position -160 stands at 320 - 160 - 42 = 118.
    cell->params.y = static_cast<float>(row) * kInvCellPitch + position + kCellTop;
    cell->SetEnabled(cell->value != kInvBlank ? 1 : 0, 1, 1);
  }
  for (size_t k = 0; k < headerRows.size(); ++k) {
    const int32_t slot = kInvCellWindows + static_cast<int32_t>(k);
    if (slot < childCount && children[slot] != nullptr)
      children[slot]->params.y = static_cast<float>(headerRows[k]) * kInvCellPitch + position;
  }
  return first;
}

int32_t CKrQuiInventoryMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                    float clipTop, float clipRight, float clipBottom, int32_t extra) {
  // While a draw is pending the grid does not step again, so a second call before Draw neither
  // scrolls nor consumes a touch.
  if (drawPending != 0) return 0;
  const int32_t first = RefreshGrid();
  if (CanAcceptInput()) {
    if (WindowPointerMode()) {
      // With the pointer the scroll position leads and topRow follows, so that the keys later go
      // on from the rows in view. With the keys topRow leads and the position glides to it.
      topRow = std::max(0, first);
      const TouchGesture* gesture = WindowGesture();
      if (gesture != nullptr && gesture->GetDragState() != 0 && cellCount >= kInvCellWindows) {
        PullScrollTowardsDrag(*gesture, [this](float x, float y) { return InsideHitRect(*this, x, y); }, &velocity);
      } else {
        MenuWheelScroll(&velocity);
      }
    } else {
      GlideListScroll(&position, &velocity, static_cast<float>(topRow) * -kInvCellPitch);
    }
  }
  StepListScroll(&position, &velocity, kCellTop - static_cast<float>(bottomLimit));

  // With nothing pending this is -39, for which Cell returns null.
  const int32_t part = pendingPart - kInvFirstPart;
  CKrQuiInventoryListBtnMenu* cell = Cell(part);
  if (cell != nullptr && cell->CanAcceptInput()) {
    cell->SetFocused(1, 0);
    if (focus != nullptr && focus != cell) focus->SetFocused(0, 0);
    focus = cell;
    CaptionOf(caption, cell->value);
    cursorItem = cell->value;
    // Uses the first row that RefreshGrid worked with, from before the scroll step, because the
    // cell values were laid for it. Window 25 with first 2 is cell 45.
    cursorCell = part + first * kInvColumns;
  }
  // Dropped even when the cell could not accept it, so that an old touch does not act on whatever
  // the window shows later.
  pendingPart = -1;
  pendingCode = 0;
  pendingHit = nullptr;
  return CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
}

// Rows wrap at both ends, and header rows are passed over because they are blank. Looking left is
// enough, since the entries of a row start at column 0: from column 7 into a row of 3 entries the
// cursor lands on column 2.
int32_t CKrQuiInventoryMenu::VerticalMove(int32_t from, int32_t direction) const {
  const int32_t rows = cellCount / kInvColumns;
  const int32_t column = from % kInvColumns;
  int32_t row = from / kInvColumns;
  // At most one pass over every row: a grid without entries keeps the cursor.
  for (int32_t step = 0; step < rows; ++step) {
    row = (row + direction + rows) % rows;
    for (int32_t c = column; c >= 0; --c) {
      if (cells[row * kInvColumns + c] != kInvBlank) return row * kInvColumns + c;
    }
  }
  return from;
}

void CKrQuiInventoryMenu::MoveCursor() {
  if (focusEnabled == 0 || IsActive() == 0) return;
  if (WindowPointerMode()) {
    if (CKrQuiWindowBase* marked = FindFocused()) {
      focus = marked;
      marked->SetFocused(1, 0);
    }
    return;
  }
  // A cursor cell outside the grid is not used.
  if (cursorCell < 0 || cursorCell >= cellCount) return;
  const CKrQuiWindowBase* oldFocus = focus;
  const int32_t oldCell = cursorCell;
  int32_t c = cursorCell;
  const int32_t rowStart = c - c % kInvColumns;
  if (Fires("Up", "LS_U")) {
    c = VerticalMove(c, -1);
  } else if (Fires("Down", "LS_D")) {
    c = VerticalMove(c, 1);
  } else if (Fires("Right", "LS_R")) {
    const int32_t next = c + 1;
    // Right wraps inside the row, from its last column or last entry back to column 0.
    c = c % kInvColumns == kInvColumns - 1 || next >= cellCount || cells[next] == kInvBlank ? rowStart : next;
  } else if (Fires("Left", "LS_L")) {
    // Left from column 0 goes to the last entry of the row. Elsewhere the left neighbour holds an
    // entry, because the entries of a row have no gaps.
    if (c % kInvColumns == 0) {
      for (int32_t i = rowStart + kInvColumns - 1; i >= rowStart; --i) {
        if (cells[i] != kInvBlank) {
          c = i;
          break;
        }
      }
    } else {
      c = c - 1;
    }
  }
  cursorCell = c;
  const int32_t row = c / kInvColumns;
  cursorItem = cells[c];
  // Keeps the cursor in rows topRow + 1 to topRow + 3, so that the row above it, perhaps its
  // header, stays in view. With topRow 0, row 4 moves topRow to 1; going back to row 1 moves it to
  // 0.
  if (row - 1 < topRow) {
    topRow = row - 1;
  } else if (row >= topRow + 4) {
    topRow = row - 3;
  }
  if (cursorItem != kInvBlank) CaptionOf(caption, cursorItem);
  // The key cursor stands on the cell window that shows the cursor cell;
  // while the grid glides to it, the grid's refresh hands the focus on.
  CKrQuiInventoryListBtnMenu* shown = Cell(cursorCell - FirstShownRow() * kInvColumns);
  if (shown != nullptr && shown->value != kInvBlank && shown != focus) {
    if (focus != nullptr) focus->SetFocused(0, 1);
    focus = shown;
  }
  if (focus != nullptr && focus == shown) {
    cursorShown = 1;
    focus->SetFocused(1, 0);
  }
  // Silent when no window had the focus before, as on the first placing, and when a key changed
  // nothing.
  if (oldFocus != nullptr && (focus != oldFocus || cursorCell != oldCell)) PlayWindowSound(kCursorSound);
}

// Notes the touch for Update and leaves the focus handling there. Faint and blank cells are
// refused, while an item not obtained yet is accepted; the hit window is returned in either case.
CKrQuiWindowBase* CKrQuiInventoryMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  if (IsVisible() == 0) return nullptr;
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  const int32_t part = ListRowPartHit(hit, regionId, value, kInvFirstPart, kInvCellWindows);
  if (part < 0) return hit;
  const CKrQuiInventoryListBtnMenu* cell = Cell(part - kInvFirstPart);
  if (cell == nullptr || cell->alpha < kCellAlphaForInput || cell->value == kInvBlank) return hit;
  pendingPart = part;
  pendingCode = static_cast<int32_t>(state);
  pendingHit = hit;
  return hit;
}

// Start and end are fractions of the whole content. With bottomLimit 400, visible height 400 and
// position -200 the content is 800 high and the bar covers 0.25 to 0.75. The test for empty
// content also keeps the division from zero.
void LookInventoryScrollBar(float position, int32_t bottomLimit, float visibleHeight, InventoryScrollBar* bar) {
  *bar = InventoryScrollBar{};
  const float content = static_cast<float>(bottomLimit) + visibleHeight;
  if (content <= 0.0f || (position == 0.0f && bottomLimit <= 0)) return;
  bar->shown = true;
  bar->x = 863.0f;
  bar->y = 0.0f;
  bar->length = 352;
  bar->start = -position / content;
  bar->end = (visibleHeight - position) / content;
}

void CKrQuiInventoryMenu::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  if (drawPending == 0) return;
  CKrQuiWindowBase::Draw(graphics, tex, text);
  if (alpha < 0.01f) return;
  InventoryScrollBar bar;
  LookInventoryScrollBar(position, bottomLimit, params.clipBottom, &bar);
  if (!bar.shown) return;
  const float left = params.x + screenX + params.scrollX;
  const float top = params.y + screenY + params.scrollY;
  DrawScrollBar(graphics, tex, left + bar.x, top + bar.y, bar.length, alpha, bar.start, bar.end);
}

// ---- the cells -------------------------------------------------------------------------

void CKrQuiInventoryListBtnMenu::BindParts() { button = FindByName("INVLISTBTN", 0); }

// With a limit of 10, a total of 0 gives a grey icon and count, 9 a white count and 10 a pale
// yellow one. An unknown id leaves the look unshown.
void LookInventoryCell(const GameMain& scene, int32_t id, InventoryCellLook* look) {
  *look = InventoryCellLook{};
  const ItemRecord* record = id >= 0 ? scene.GetItemRecord(id) : nullptr;
  if (record == nullptr || record->id < 0) return;
  look->shown = true;
  look->icon = record->iconNo;
  look->total = scene.GetItemTotal(id, 1);
  const int32_t max = scene.GetItemMax(id);
  look->iconColour = look->total > 0 ? kWhite : kGrey;
  look->countColour = look->total <= 0 ? kGrey : (look->total < max ? kWhite : kPaleYellow);
}

void CKrQuiInventoryListBtnMenu::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  if (drawPending == 0) return;
  // A blank cell skips the base Draw and calls ClearDrawn on its children and itself instead.
  if (value == kInvBlank) {
    for (int32_t i = 0; i < childCount; ++i) {
      if (children[i] != nullptr) children[i]->ClearDrawn();
    }
    ClearDrawn();
    return;
  }
  CKrQuiWindowBase::Draw(graphics, tex, text);
  GameMain* scene = MenuGameMain();
  // An item not obtained yet ends here, so its cell shows its own parts without icon or count.
  if (scene == nullptr || alpha < 0.01f || value == kInvNotObtained) return;
  InventoryCellLook look;
  LookInventoryCell(*scene, value, &look);
  if (!look.shown) return;
  float x = params.x + screenX + params.scrollX;
  float y = params.y + screenY + params.scrollY;
  float a = button != nullptr ? button->alpha : alpha;
  float glideAlpha = a;
  // The cell's own alpha stays its part's; only the place glides.
  BlendMoveFrom(*this, &x, &y, &glideAlpha);
  uint32_t iconColour = look.iconColour;
  MulColor(&iconColour, colour);
  DrawItemIcon(*scene, look.icon, static_cast<int32_t>(x + 16.0f), static_cast<int32_t>(y + 16.0f), a, 4.0f,
               iconColour, 0);
  if (text == nullptr) return;
  char digits[16];
  // The length sets the left edge: 1 digit starts at x + 71, 2 digits at x + 62, 3 at x + 53. A
  // longer number also starts at x + 53 and grows to the right.
  const int32_t length = std::snprintf(digits, sizeof digits, "%d", look.total);
  // Right-aligned on a field of three 9-pixel digits.
  const float left = x + 53.0f + 9.0f * static_cast<float>(std::max(0, 3 - length));
  DrawOutlineText(text, left, y + 62.0f, digits, look.countColour & 0xFFFFFFu, 0.0f, a, 1.125f, 1.0f, 0.0f, 0);
}

// The grid accepts as cells just those windows that cast to CKrQuiInventoryListBtnMenu, so a
// number paired with the wrong class could leave it without cells.
void RegisterInventoryClasses() {
  RegisterMenuClass(79, &MakeMenuWindow<CKrQuiInventoryMenu>);
  RegisterMenuClass(80, &MakeMenuWindow<CKrQuiInventoryListBtnMenu>);
  RegisterMenuClass(81, &MakeMenuWindow<CKrQuiGroupInvBtnMenu>);
}
