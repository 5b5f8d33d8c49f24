/*
 * Shows a long list through a fixed set of row windows that are filled anew as the view moves,
 * plus one window for each group header. SetList builds the windows; each Update then lays the
 * rows out at the scroll position, takes pointer or key input, steps the scroll, settles a pending
 * decision and runs the base update. MoveCursor moves the cursor by keys and keeps it off the
 * headers. All of them share one rule: slot 2 is the row at the top of the view, so the entry
 * under the cursor is topIndex + cursorRow - 2. Scroll positions run from 0 at the top into the
 * negative.
 */
#include "ui/diary_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/screen_effects.h"
#include "core/table/text_db.h"
#include "game/scene/game.h"
#include "graphics/texture/tex_mgr.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/touch_region.h"
#include "render/text_renderer.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "ui/menu_factory.h"
#include "ui/window_draw.h"
#include "ui/window_game.h"
#include "ui/window_pool.h"
#include "ui/window_tick.h"

// Nonzero lets the wheel scroll a list only while the pointer is over its touch rectangle; with 0
// a visible list takes the wheel wherever the pointer is.
int32_t DiaryWheelByPointer = 0;

namespace {

constexpr int32_t kCursorSound = 2;
constexpr int32_t kDecide = 3;
constexpr int32_t kMinRow = 2;
constexpr int32_t kMaxRow = 8;
constexpr int32_t kPageRows = 6;
constexpr int32_t kViewRows = 6;  // entries beyond these scroll
constexpr float kRowAlphaForFocus = 0.75f;
constexpr int32_t kEmptyStoryText = 203;
constexpr int32_t kKindStory = 0;
constexpr int32_t kKindQuest = 1;
constexpr int32_t kKindExtraOption = 8;

constexpr const char* kRowBlocks[] = {
    "STORYLISTBTNMENU",  "QUESTLISTBTNMENU",     "MONSTERLISTBTNMENU",  "MATERIALLISTBTNMENU",
    "MANUALLISTBTNMENU", "BOARDLISTBTNMENU",     "MEMORYLISTBTNMENU",   "KEYCONFIGLISTBTNMENU",
    "EXOPTIONLISTBTNMENU", "RANKINGLISTBTNMENU",
};
// One number for each row block, choosing its line in kGeometry: kind 7 has style 2 and so rows
// 364 wide that take hits from -48 to 316.
constexpr int32_t kWidthStyle[] = {0, 0, 0, 0, 0, 0, 1, 2, 3, 4};

struct RowGeometry {
  float width;
  float hitLeft, hitTop, hitRight, hitBottom;
  float cursorLeft, cursorTop, cursorRight, cursorBottom;
};
constexpr RowGeometry kGeometry[] = {
    {208.0f, 0.0f, 0.0f, 208.0f, 48.0f, -16.0f, 0.0f, 16.0f, 0.0f},
    {256.0f, -48.0f, 0.0f, 208.0f, 48.0f, -72.0f, 0.0f, -40.0f, 0.0f},
    {364.0f, -48.0f, 0.0f, 316.0f, 48.0f, -72.0f, 0.0f, -40.0f, 0.0f},
    {444.0f, -48.0f, 0.0f, 396.0f, 48.0f, -72.0f, 0.0f, -40.0f, 0.0f},
    {550.0f, -48.0f, 0.0f, 502.0f, 48.0f, -68.0f, -8.0f, -40.0f, -8.0f},
};

constexpr ListEntry kNoEntry{-1, nullptr, -1, -1, -1, -1};

// Null until SetListCellDrawer sets one; rows of such a kind then draw their text alone.
ListCellDrawer g_cell_drawers[3] = {};  // kinds 7, 8, 9

bool Fires(const char* key, const char* stick) { return IsActionRepeat(key, 0) || IsActionRepeat(stick, 0); }
// Wrapping round the ends of the list asks for this and not for Fires, so that a key held down
// stops at the end.
bool FreshPress(const char* key, const char* stick) { return IsActionTrigger(key, 0) || IsActionTrigger(stick, 0); }

CKrQuiDiaryListBtn* AsRow(CKrQuiWindowBase* w) { return dynamic_cast<CKrQuiDiaryListBtn*>(w); }

// A row window of the block; null when the layout lacks it or it is of
// another class.
CKrQuiDiaryListBtn* MakeRow(const char* block, float y) {
  CGame* game = GetWindowGame();
  CKrQuiWindowBase* w = CreateGameMenuWindow(game, block, 0.0f, y);
  CKrQuiDiaryListBtn* row = AsRow(w);
  // The caller gets null and could not free a window of another class, so it is destroyed here.
  if (w != nullptr && row == nullptr) DestroyWindowTree(w, 1);
  return row;
}

// A new part id and rectangle take a touch region of their own.
void SetRowPart(CKrQuiDiaryListBtn* row, int32_t partId, int32_t buttonNo) {
  // The old region has to go while the row still has its old part id. SetList registers the new
  // one once the new rectangle is in place.
  if (row->params.partId > 0) RemoveTouchRegion(row->TouchRegionId());
  row->params.partId = partId;
  row->params.buttonNo = buttonNo;
}

}  // namespace

// Without a flag the state is -1. Flag values 3 and 99 are passed on as they are; for any other
// value the mark decides, 0 giving 1 and the rest 0. In the quest list, DrawItem has a picture for
// 0, 3 and 99 but none for 1.
int32_t ListEntryState(int32_t flag, int32_t mark) {
  if (flag < 1) return -1;
  const CGame* game = GetWindowGame();
  const uint32_t value = game != nullptr ? game->flags.GetFlag(static_cast<uint32_t>(flag)) : 0;
  if (value == 3 || value == 99) return static_cast<int32_t>(value);
  return mark == 0 ? 1 : 0;
}

void SetListCellDrawer(int32_t kind, ListCellDrawer drawer) {
  if (kind >= 7 && kind <= 9) g_cell_drawers[kind - 7] = drawer;
}

// ---- the list ------------------------------------------------------------------------

CKrQuiDiaryListBtn* CKrQuiDiaryListMenu::Row(int32_t slot) const {
  // Slots below kListRows are the rows that get refilled, those from kListRows on the group
  // headers. A slot whose window could not be made gives null as well, so callers test the result.
  if (slot < 0 || slot >= childCount) return nullptr;
  return AsRow(children[slot]);
}

bool CKrQuiDiaryListMenu::IsHeader(int32_t index) const {
  return index >= 0 && index < kListEntries && entries[index].group != 0;
}

bool CKrQuiDiaryListMenu::FirstGroupSticks() const {
  // LayoutRows gives a header the scroll position as its offset until it would leave the view at
  // the top, and then pins it. Only a pinned header has the larger offset: one with y 0 at
  // position -48 has offset 0, and 0 > -48.
  const CKrQuiDiaryListBtn* header = groupCount > 0 ? Row(kListRows) : nullptr;
  return header != nullptr && header->params.scrollY > scrollPos;
}

void CKrQuiDiaryListMenu::SetList(const ListEntry* list, int32_t count) {
  scrollPos = 0.0f;
  scrollSpeed = 0.0f;
  topIndex = 0;
  pendingPart = 0;
  pendingEvent = 0;
  listKind = 0;
  groupCount = 0;
  std::fill(std::begin(entries), std::end(entries), kNoEntry);
  cursorRow = kMinRow;
  // The tables hold 1000 entries and 32 headers: the rest are left out, or
  // listed as plain entries.
  entryCount = list != nullptr ? std::clamp(count, 0, kListEntries) : 0;
  // A null list has been given a count of 0, so this copies nothing.
  std::copy(list, list + entryCount, entries);
  int32_t groups[kListGroups];
  for (int32_t i = 0; i < entryCount; ++i) {
    if (entries[i].group == 0) continue;
    if (groupCount < kListGroups) {
      groups[groupCount++] = i;
    } else {
      entries[i].group = 0;
    }
  }

  // The old rows go with the pool's next pass.
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] != nullptr) children[i]->Release(1);
  }
  AllocChildren(0);
  AllocChildren(kListRows + groupCount);
  const int32_t kind = params.partValue;
  // For a kind without a row block, or when the child table did not get its full size, no row
  // windows are made.
  if (kind >= 0 && kind < static_cast<int32_t>(std::size(kRowBlocks)) && childCount == kListRows + groupCount) {
    const RowGeometry& g = kGeometry[kWidthStyle[kind]];
    for (int32_t i = 0; i < kListRows; ++i) {
      CKrQuiDiaryListBtn* row = MakeRow(kRowBlocks[kind], static_cast<float>(i) * kListRowHeight);
      if (row == nullptr) continue;
      SetChild(i, row);
      if (row->button != nullptr) row->button->params.partValue = kind;
      // The part ids follow the slots, so Decide and OnPointer get the slot back by subtracting
      // the first one.
      SetRowPart(row, kListFirstRowPart + i, 1);
      WindowParams& p = row->params;
      p.anchorX = p.anchorY = 0.0f;
      p.scrollX = p.scrollY = 0.0f;
      p.height = kListRowHeight;
      p.width = g.width;
      p.hitLeft = g.hitLeft;
      p.hitTop = g.hitTop;
      p.hitRight = g.hitRight;
      p.hitBottom = g.hitBottom;
      p.cursorLeft = g.cursorLeft;
      p.cursorTop = g.cursorTop;
      p.cursorRight = g.cursorRight;
      p.cursorBottom = g.cursorBottom;
      row->RegisterTouchRegion();
      p.focusEffects = 0x21;
      p.readyEffects = 1;
      p.takeOverFlags = 3;
      row->rowIndex = i;
      listKind = kind;
    }
    for (int32_t j = 0; j < groupCount; ++j) {
      const int32_t g_index = groups[j];
      // A header keeps its entry's place in y for good and moves by scrollY alone, whereas the
      // rows get a new y on every layout. It is disabled and has part 0, so that it is not taken
      // for one of the rows.
      CKrQuiDiaryListBtn* row = MakeRow("GROUPLISTBTNMENU", static_cast<float>(g_index) * kListRowHeight);
      if (row == nullptr) continue;
      SetChild(kListRows + j, row);
      if (row->button != nullptr) row->button->params.partValue = kListKindGroup;
      SetRowPart(row, 0, 0);
      WindowParams& p = row->params;
      p.scrollX = p.scrollY = 0.0f;
      p.width = kGeometry[0].width;
      p.height = kListRowHeight;
      p.hitLeft = 0.0f;
      p.hitTop = 0.0f;
      p.hitRight = kGeometry[0].width;
      p.hitBottom = kListRowHeight;
      p.anchorX = p.anchorY = 0.0f;
      row->RegisterTouchRegion();
      row->rowIndex = g_index;
      p.focusEffects = 0;
      p.readyEffects = 0;
      p.takeOverFlags = 3;
      row->SetEnabled(0, 1, 1);
      // Once a header is built, listKind is the group kind, whatever block the rows use;
      // params.partValue still holds the kind of the block.
      listKind = kListKindGroup;
    }
  }
  focus = nullptr;
  decidedIndex = decidedId = -1;
}

int32_t CKrQuiDiaryListMenu::LayoutRows(float position) {
  // The entry that slot 0 shows, two above the top of the view. With rows 48 high, position -96
  // gives -trunc(-136 / 48) - 2 = 0, so slot 2 shows entry 2. The 40 makes the next entry the top
  // one as soon as 8 units of the old one are out of view: position -8 already gives -1.
  const int32_t first = -static_cast<int32_t>(std::trunc((position - 40.0f) / kListRowHeight)) - 2;
  CKrQuiDiaryListBtn* focused = AsRow(focus);
  // Remembered before the rows are refilled, because SetEntry overwrites the id in the focused row
  // too.
  const int32_t focusedId = focused != nullptr ? focused->entryId : -1;
  for (int32_t i = 0; i < kListRows; ++i) {
    CKrQuiDiaryListBtn* row = Row(i);
    if (row == nullptr) continue;
    const int32_t e = first + i;
    const bool inRange = e >= 0 && e < entryCount;
    if (!inRange) {
      row->ClearEntry();
    } else {
      const ListEntry& entry = entries[e];
      row->SetEntry(entry.id, entry.text, 0, entry.flag, entry.mark);
      // An entry not known yet shows the row's second form.
      if (row->childCount >= 2 && row->children[0] != nullptr && row->children[1] != nullptr) {
        const int32_t known = entry.id != -1 ? 1 : 0;
        row->children[0]->Show(known, 1, 1);
        row->children[1]->Show(1 - known, 1, 1);
      }
      row->empty = 0;
      // The focus follows its entry to the row that now shows it.
      if (focused != nullptr && focused != row && focusedId >= 0 && focusedId == row->entryId && entry.group == 0 &&
          row->alpha >= kRowAlphaForFocus) {
        focus->SetFocused(0, 1);
        row->SetFocused(1, 1);
        focus = row;
      }
    }
    row->params.y = static_cast<float>(e) * kListRowHeight + position;
    // A header's place among the rows stays blank and disabled, as the header is drawn by a window
    // of its own.
    if (inRange && entries[e].group != 0) {
      row->SetEnabled(0, 1, 1);
      row->empty = 1;
    } else {
      row->SetEnabled(1, 1, 1);
    }
  }
  for (int32_t j = 0; j < groupCount; ++j) {
    CKrQuiDiaryListBtn* row = Row(kListRows + j);
    if (row == nullptr) continue;
    // Sticks at the top while its section is in view.
    row->params.scrollY = row->params.y + position < 0.0f ? -row->params.y : position;
    const int32_t g = std::clamp(row->rowIndex, 0, kListEntries - 1);
    const ListEntry& entry = entries[g];
    row->SetEntry(entry.id, entry.text, 1, entry.flag, entry.mark);
  }
  return first;
}

// Puts the entry in the sixth row of the view, or higher up near the start of the list: index 12
// gives topIndex 7 and slot 7, index 3 gives topIndex 0 and slot 5. The rows are laid out at the
// target straight away, so that the focus goes to a window that already holds the entry. Without
// `immediate` the scroll position stays behind, and GlideToTop brings it there in later updates.
// An index outside the list changes nothing.
void CKrQuiDiaryListMenu::SetCursor(int32_t index, int32_t immediate) {
  if (index < 0 || index >= entryCount) return;
  topIndex = std::max(index - 5, 0);
  cursorRow = index - topIndex + 2;
  const float target = static_cast<float>(topIndex) * -kListRowHeight;
  LayoutRows(target);
  if (CKrQuiDiaryListBtn* row = Row(cursorRow)) {
    if (focus != nullptr && focus != row) focus->SetFocused(0, 1);
    focus = row;
    row->SetFocused(1, 1);
  }
  if (immediate != 0) {
    scrollPos = target;
    scrollSpeed = 0.0f;
  }
}

int32_t CKrQuiDiaryListMenu::GetCursorId() const {
  if (focus == nullptr) return -1;
  const int32_t index = topIndex + cursorRow - 2;
  if (index < 0 || index >= kListEntries) return -1;
  return entries[index].id;
}

int32_t CKrQuiDiaryListMenu::GetCursorIndex() const {
  // Stricter than GetCursorId: a focus row that counts no focus gives -1 too.
  if (focus == nullptr || focus->GetFocusCount() == 0) return -1;
  return topIndex + cursorRow - 2;
}

const char* CKrQuiDiaryListMenu::EmptyListText() const {
  return entryCount == 0 && params.partValue == kKindStory ? GetText(kEmptyStoryText) : nullptr;
}

bool CKrQuiDiaryListMenu::InsideTouchRect(float x, float y) const {
  const float left = params.x + screenX;
  const float top = params.y + screenY;
  return x >= left + params.hitLeft && x < left + params.hitRight && y >= top + params.hitTop &&
         y < top + params.hitBottom;
}

void CKrQuiDiaryListMenu::PointerScroll(int32_t first) {
  const int32_t oldTop = topIndex;
  // With a pointer the scroll leads and topIndex follows it; with keys it is the other way round,
  // in GlideToTop.
  topIndex = std::max(first + 2, 0);
  const TouchGesture* gesture = WindowGesture();
  const uint32_t drag = gesture != nullptr ? gesture->GetDragState() : 0;
  if (gesture != nullptr && (drag == kGestureBegan || drag == kGestureContinuing) && entryCount > kViewRows) {
    PullScrollTowardsDrag(*gesture, [this](float x, float y) { return InsideTouchRect(x, y); }, &scrollSpeed);
  } else if (DiaryWheelByPointer != 0) {
    float px = 0.0f;
    float py = 0.0f;
    if (gesture != nullptr) gesture->GetPointerPos(&px, &py);
    // The pointer position is doubled to compare it with the window's rectangle.
    if (InsideTouchRect(px * 2.0f, py * 2.0f)) MenuWheelScroll(&scrollSpeed);
  } else if (IsVisible() != 0) {
    MenuWheelScroll(&scrollSpeed);
  }
  if (topIndex != oldTop) {
    // The cursor stays on its entry while the top moves: with topIndex going from 3 to 5, slot 6
    // becomes 4, which is entry 7 both times. When the entry scrolls out of reach, the cursor is
    // held back at the edge.
    cursorRow -= topIndex - oldTop;
    if (cursorRow < kMinRow) cursorRow = kMinRow;
    if (cursorRow >= kMaxRow) cursorRow = IsHeader(topIndex + 7) ? 6 : 7;
  }
  // Nearly still under a sticky header: the view is pulled so that the
  // cursor's row is not hidden under it.
  if (std::fabs(scrollSpeed) < 1.0f && groupCount > 0 && FirstGroupSticks() && cursorRow < 3) {
    // The speed heads for a fifth of the way to the place where the entry before topIndex is at
    // the top: with rows 48 high, topIndex 3 and position -144, that is (144 - 96) * 0.2 = 9.6.
    scrollSpeed = StepTowards(scrollSpeed, 0.5f,
                              (-scrollPos - static_cast<float>(topIndex - 1) * kListRowHeight) * 0.2f);
  }
}

void CKrQuiDiaryListMenu::GlideToTop() {
  // The press is only noted here; Decide picks it up later in the same Update.
  if (focus != nullptr && IsActionTrigger("Enter", 0)) {
    pendingPart = focus->params.partId;
    pendingEvent = kDecide;
  }
  GlideListScroll(&scrollPos, &scrollSpeed, static_cast<float>(topIndex) * -kListRowHeight);
}

void CKrQuiDiaryListMenu::Springs() {
  // The lowest position leaves the last six entries in view: ten entries give minus four row
  // heights. With six or fewer the limit is 0, and the list springs back to its top.
  StepListScroll(&scrollPos, &scrollSpeed, static_cast<float>(std::max(entryCount - kViewRows, 0)) * -kListRowHeight);
}

void GlideListScroll(float* position, float* velocity, float target) {
  // Sets the speed to three tenths of the gap and leaves the moving to StepListScroll: from -10 to
  // 0 the speed is 3. Steps under 0.1 are raised to 0.1, so that the target is reached and not
  // just approached. When the old speed and the new step together would pass the target, the
  // position lands on it and stops.
  float d = (target - *position) * 0.3f;
  if (d == 0.0f) return;
  if (std::fabs(d) < 0.1f) d = std::copysign(0.1f, d);
  const float next = *position + *velocity + d;
  if ((d > 0.0f && next > target) || (d < 0.0f && next < target)) {
    *position = target;
    *velocity = 0.0f;
  } else {
    *velocity = d;
  }
}

// Valid positions run from 0 down to `limit`, which is 0 or negative. The move comes first, so
// that the tests below see this tick's overshoot. Beyond an end the speed is drawn towards a fifth
// of the overshoot in the other direction: 10 past the top aims at -2, and 10 below the limit at
// 2. Within 0.1 of the end the position snaps to it.
void StepListScroll(float* position, float* velocity, float limit) {
  if (*velocity != 0.0f) {
    *position += *velocity * static_cast<float>(GetFrameStep());
    *velocity = StepScale(*velocity, 0.9f);
  }
  if (*position > 0.0f) {
    *velocity = StepTowards(*velocity, 0.5f, *position * -0.2f);
    if (*position < 0.1f) {
      *position = 0.0f;
      *velocity = 0.0f;
    }
  }
  if (*position < limit) {
    *velocity = StepTowards(*velocity, 0.5f, (*position - limit) * -0.2f);
    if (limit - *position < 0.1f) {
      *position = limit;
      *velocity = 0.0f;
    }
  }
}

// Gives the part id, not the slot, and -1 when there is no hit window, `value` is not 0, the
// region is not the gesture's drag region or the part is no row. With a first part of 10 and 4
// rows, 13 passes and 14 does not.
int32_t ListRowPartHit(const CKrQuiWindowBase* hit, int32_t regionId, uint32_t value, int32_t firstPart,
                       int32_t rows) {
  if (hit == nullptr || value != 0) return -1;
  const CGame* game = GetWindowGame();
  if (game == nullptr || game->global == nullptr || regionId != game->global->gesture.dragRegionId) return -1;
  const int32_t part = hit->params.partId;
  return part >= firstPart && part < firstPart + rows ? part : -1;
}

// Turns a cursor that has left the slots minRow to maxRow into scrolling, keeping its entry where
// the list allows: topIndex 0 and slot 9 with a maximum of 8 become 1 and 8, entry 7 both times.
// True tells the caller that the rows need a new layout.
bool ClampListCursor(int32_t* top, int32_t* row, int32_t minRow, int32_t maxRow, int32_t count, int32_t viewRows) {
  const int32_t before = *top;
  if (*row < minRow) {
    *top += *row - minRow;
    *row = minRow;
  }
  if (*row > maxRow) {
    *top += *row - maxRow;
    *row = maxRow;
  }
  *top = std::max(std::min(*top, count - viewRows), 0);
  // A cursor beyond the last entry is put on it: 20 entries and slot 8 give a top of 13, and 13 +
  // 8 - 2 = 19. In a short list that top would be negative, so the slot gives way: 3 entries and
  // slot 8 end with top 0 and slot 4, entry 2.
  const bool past = *top + *row - 2 > count - 1;
  if (past) {
    *top = count - *row + 1;
    if (*top < 0) {
      *top = 0;
      *row = count + 1;
    }
  }
  return past || *top != before;
}

void CKrQuiDiaryListMenu::Decide() {
  // Both are reset on every call, so a decision has to be read before the next update that gets
  // this far. An event other than a decide only moves the focus.
  decidedIndex = decidedId = -1;
  if (pendingPart >= kListFirstRowPart && pendingPart < kListFirstRowPart + kListRows) {
    CKrQuiDiaryListBtn* row = Row(pendingPart - kListFirstRowPart);
    if (row != nullptr && row->CanAcceptInput()) {
      row->SetFocused(1, 0);
      if (focus != nullptr && focus != row) focus->SetFocused(0, 0);
      if (pendingEvent == kDecide) {
        decidedIndex = topIndex + pendingPart - 40;
        decidedId = decidedIndex >= 0 && decidedIndex < kListEntries ? entries[decidedIndex].id : -1;
      }
    }
  }
  pendingPart = -1;
}

int32_t CKrQuiDiaryListMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                    float clipTop, float clipRight, float clipBottom, int32_t extra) {
  // A closing list takes no input and does not scroll, but fades out like
  // any window, so that the pool can release it.
  if (deleteMark != 0) {
    CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
    return 0;
  }
  if (drawPending != 0) return 0;
  const CKrQuiDiaryListBtn* focused = AsRow(focus);
  const int32_t focusedId = focused != nullptr ? focused->entryId : -1;
  // The layout comes before any input, so that the rows hold the entries now in view and
  // PointerScroll can take its topIndex from `first`.
  const int32_t first = LayoutRows(scrollPos);
  const bool pointer = WindowPointerMode();
  if (CanAcceptInput()) {
    if (pointer) {
      PointerScroll(first);
    } else {
      GlideToTop();
    }
  }
  Springs();
  Decide();
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  if (pointer && focusedId >= 0) {
    // Entries are compared and not rows, because scrolling hands the focus to another row while
    // the entry stays the same, and that should make no sound.
    const CKrQuiDiaryListBtn* now = AsRow(focus);
    if (now == nullptr || now->entryId != focusedId) PlayWindowSound(kCursorSound);
  }
  TickSelection(0);
  return r;
}

CKrQuiWindowBase* CKrQuiDiaryListMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  if (IsVisible() == 0) return nullptr;
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  const int32_t part = ListRowPartHit(hit, regionId, value, kListFirstRowPart, kListRows);
  if (part < 0) return hit;
  const CKrQuiDiaryListBtn* row = Row(part - kListFirstRowPart);
  // A faint or blank row, a header's place included, still counts as hit for the caller but leaves
  // no decision pending.
  if (row == nullptr || row->alpha < kRowAlphaForFocus || row->empty != 0) return hit;
  pendingPart = part;
  pendingEvent = static_cast<int32_t>(state);
  return hit;
}

void CKrQuiDiaryListMenu::Normalise(int32_t minRow) {
  if (ClampListCursor(&topIndex, &cursorRow, minRow, kMaxRow, entryCount, kViewRows)) LayoutRows(scrollPos);
}

void CKrQuiDiaryListMenu::MoveCursor() {
  if (focusEnabled == 0 || IsActive() == 0) return;
  const bool pointer = WindowPointerMode();
  if (pointer) {
    // With a pointer the focused row leads and cursorRow is read back from it. If it stands on a
    // header, the row above takes the focus; if that is a header too, the focus is dropped and the
    // search below finds a row.
    if (CKrQuiWindowBase* marked = FindFocused()) focus = marked;
    if (CKrQuiDiaryListBtn* row = AsRow(focus)) {
      row->SetFocused(1, 0);
      cursorRow = row->rowIndex;
      if (IsHeader(topIndex + cursorRow - 2) && Row(cursorRow - 1) != nullptr) {
        --cursorRow;
        focus = Row(cursorRow);
        focus->SetFocused(1, 0);
      }
      if (IsHeader(topIndex + cursorRow - 2)) focus = nullptr;
    }
    if (focus != nullptr) return;
  }
  // A header stuck at the top covers slot 2, so the cursor then starts at slot 3.
  const int32_t minRow = FirstGroupSticks() ? 3 : kMinRow;
  const bool pages = listKind != kKindExtraOption;
  const int32_t oldTop = topIndex;
  const int32_t oldRow = cursorRow;
  const bool hadFocus = focus != nullptr;

  enum class Move { kNone, kUpDown, kPage, kStep };
  bool again = false;     // after a move onto a header, up and down act again as new presses
  bool stepDown = false;  // nothing moved onto the header: step past it
  // Every pass moves at least one row, so the entries bound the passes.
  for (int32_t pass = 0; pass <= entryCount + 2; ++pass) {
    const int32_t at = topIndex + cursorRow - 2;
    const int32_t last = entryCount - 1;
    Move move = Move::kNone;
    if (stepDown) {
      cursorRow = at >= last ? 2 - topIndex : cursorRow + 1;
      move = Move::kStep;
    } else if (Fires("Up", "LS_U")) {
      // The wrap sets a slot far out of range and leaves the rest to Normalise: with 20 entries
      // and topIndex 0 it is slot 21, which becomes slot 8 with topIndex 13, the last entry. In
      // the same way 2 - topIndex stands for entry 0.
      cursorRow = (again || FreshPress("Up", "LS_U")) && at == 0 ? entryCount - topIndex + 1 : cursorRow - 1;
      move = Move::kUpDown;
    } else if (Fires("Down", "LS_D")) {
      cursorRow = (again || FreshPress("Down", "LS_D")) && at == last ? 2 - topIndex : cursorRow + 1;
      move = Move::kUpDown;
    } else if (pages && Fires("Right", "LS_R")) {
      if (FreshPress("Right", "LS_R") && at == last) {
        cursorRow = 2 - topIndex;
      } else {
        // The first press goes to the last slot, and further ones move by six: slot 4 becomes 8,
        // then 14, which Normalise turns into slot 8 with topIndex up to six higher.
        cursorRow = cursorRow < kMaxRow ? kMaxRow : cursorRow + kPageRows;
      }
      move = Move::kPage;
    } else if (pages && Fires("Left", "LS_L")) {
      if (FreshPress("Left", "LS_L") && at == 0) {
        cursorRow = entryCount - topIndex + 1;
      } else {
        cursorRow = cursorRow > minRow ? minRow : cursorRow - kPageRows;
      }
      move = Move::kPage;
    } else if (focus == nullptr) {
      cursorRow = kMinRow;
    }
    Normalise(minRow);

    if (entryCount == 0 || cursorRow < 0) {
      focus = nullptr;
      cursorShown = 0;
      break;
    }
    CKrQuiDiaryListBtn* row = Row(cursorRow);
    if (row == nullptr) {
      focus = nullptr;
      break;
    }
    focus = row;
    if (!IsHeader(topIndex + cursorRow - 2)) {
      row->SetFocused(1, 0);
      cursorShown = 1;
      break;
    }
    // The cursor is on a header, so another pass follows. Up and down repeat their own move, and
    // may now wrap even if the key is only held. After a page the edges are cleared, so that the
    // next pass does not page a second time. Where no key moved the cursor, the passes step
    // downwards until they reach an entry.
    again = move == Move::kUpDown;
    stepDown = move == Move::kNone || move == Move::kStep;
    if (move == Move::kPage) ClearInputEdges();
  }
  // Silent in pointer mode, where Update makes the sound, and when the list had no focus before.
  if (!pointer && hadFocus && (topIndex != oldTop || cursorRow != oldRow)) PlayWindowSound(kCursorSound);
}

void CKrQuiDiaryListMenu::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  if (drawPending == 0) return;
  if (alpha > 0.001f) {
    const MenuUnitsScope units;
    const float left = params.x + screenX + params.scrollX;
    const float top = params.y + screenY + params.scrollY;
    if (entryCount > kViewRows) {
      const float offset = listKind == 7 ? 340.0f : listKind == 8 ? 410.0f : listKind == 9 ? 520.0f : 208.0f;
      // The bar gets the view's start and end as shares of the whole list: 12 rows of 48 make 576,
      // and at position -144 the view runs from 0.25 to 0.75.
      const float total = static_cast<float>(entryCount) * kListRowHeight;
      DrawScrollBar(graphics, tex, left + offset, top - 12.0f, 400, alpha, -scrollPos / total,
                    (288.0f - scrollPos) / total);
    }
    if (const char* empty = EmptyListText(); empty != nullptr && text != nullptr)
      DrawShadowText(text, left, top, empty, 0xFFFFFFu, 0.0f, alpha, 1.5f, 1.0f, 0.0f);
  }
  CKrQuiWindowBase::Draw(graphics, tex, text);
}

// ---- the rows ---------------------------------------------------------------------------

void CKrQuiDiaryListBtn::BindParts() { button = FindByName("DIARYLISTBTN", 0); }

void CKrQuiDiaryListBtn::SetEntry(int32_t id, const char* text, int32_t group, int32_t flag, int32_t mark) {
  entryId = id;
  // Only the pointer is kept, so the text has to stay valid for as long as the row may draw it.
  entryText = text;
  isGroup = group != 0 ? 1 : 0;
  state = ListEntryState(flag, mark);
}

void CKrQuiDiaryListBtn::ClearEntry() {
  entryId = -1;
  entryText = "";
  isGroup = 0;
  state = -1;
  empty = 1;
}

int32_t CKrQuiDiaryListBtn::ListKind() const {
  // Read from the list each time; -1 once there is no live parent, and then the row draws its text
  // without any extras.
  const CKrQuiWindowBase* list = LiveParent();
  return list != nullptr ? list->params.partValue : -1;
}

void CKrQuiDiaryListBtn::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  if (empty != 0) {
    ClearDrawn();  // its parts too: the pool's walk must not draw them alone
    return;
  }
  if (drawPending == 0) return;
  CKrQuiWindowBase::Draw(graphics, tex, text);
  if (alpha <= 0.001f) return;
  float x = params.x + screenX + params.scrollX;
  float y = params.y + screenY + params.scrollY;
  BlendMoveFromLinear(*this, &x, &y);
  const MenuUnitsScope units;
  // The item fades with the inner button where there is one, not with the row.
  DrawItem(graphics, tex, text, x, y, button != nullptr ? button->alpha : alpha, scale);
}

void CKrQuiDiaryListBtn::DrawItem(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text, float x, float y,
                                  float itemAlpha, float itemScale) {
  if (entryId == -1) return;
  const int32_t kind = ListKind();
  const float w = params.width * 0.5f;
  const float h = params.height * 0.5f;
  const bool wide = isGroup == 0 && kind >= 6 && kind <= 9;
  // Positions are scaled about the row's centre: at scale 1 the text starts at x + 16, and in a
  // row 208 wide at scale 0.5 it starts at 104 + (16 - 104) * 0.5 = 60. Wide kinds start 32 to the
  // left of the row instead.
  float tx = x + w + (16.0f - w) * itemScale;
  float ty = y + h + (9.0f - h) * itemScale;
  if (isGroup != 0) {
    tx = x + w + (24.0f - w) * itemScale;
    ty = y + h + (6.0f - h) * itemScale;
  } else if (wide) {
    tx = x + w - (w + 32.0f) * itemScale;
  }
  if (entryText != nullptr && entryText[0] != '\0' && text != nullptr) {
    const auto size = static_cast<int32_t>(28.0f * itemScale);
    const float room = (wide ? 200.0f : 160.0f) * itemScale;
    int32_t width = 0;
    MeasureTaggedText(text, entryText, size, 1.0f, &width, nullptr, nullptr);
    // Text too wide for its room is squeezed and never stretched: 200 measured in a room of 160
    // gives 0.8.
    const float xscale = width > 0 && static_cast<float>(width) > room ? room / static_cast<float>(width) : 1.0f;
    uint32_t black = 0xFF000000u;
    MulColor(&black, colour);
    DrawTaggedText(text, static_cast<int32_t>(tx), static_cast<int32_t>(ty), entryText, size, itemAlpha, xscale, -1,
                   0, black & 0xFFFFFFu, 0);
  }
  if (isGroup != 0) return;
  if (kind == kKindQuest) {
    // The pixel row of the state's picture in the button's own texture; state 99 takes the rows
    // 256 to 288. The other states keep -1 and draw nothing.
    const float v = state == 0 ? 224.0f : state == 99 ? 256.0f : state == 3 ? 288.0f : -1.0f;
    const int32_t slot = button != nullptr ? button->GetTexture() : -1;
    if (v < 0.0f || slot < 0 || tex == nullptr) return;
    const auto tw = static_cast<float>(tex->GetWidth(slot));
    const auto th = static_cast<float>(tex->GetHeight(slot));
    if (tw <= 0.0f || th <= 0.0f) return;
    const float left = x + w + (112.0f - w) * itemScale;
    const float top = y + h - (h + 7.0f) * itemScale;
    tex->DrawSpriteSnapped(slot, left, top, left + 96.0f * itemScale, top + 32.0f * itemScale, 608.0f / tw, v / th,
                           704.0f / tw, (v + 32.0f) / th, 0.0f, itemAlpha, 0.0f, colour);
    return;
  }
  if (kind >= 7 && kind <= 9 && g_cell_drawers[kind - 7] != nullptr)
    g_cell_drawers[kind - 7](this, graphics, tex, text, x, y, itemAlpha, itemScale);
}
