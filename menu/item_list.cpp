/*
 * Runs the scrolling item and skill lists, draws item rows, and fills the caption and information
 * panes. SetList copies ids, marks and a settings block into the list, and RefreshRows lays a
 * fixed set of row windows over the entries at the scroll position. A key or a touch becomes a
 * pending row, which Update turns into decidedEntry, decidedId and decidedMark; these last until
 * the next Update that steps the list. The cursor's entry is cursorRow - 2 + topEntry. For rows
 * and captions, a Look function works out texts and colours from the tables and the drawing code
 * places them.
 */
#include "menu/item_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/screen_effects.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "core/table/item_table.h"
#include "graphics/texture/tex_mgr.h"
#include "core/table/text_db.h"
#include "input/key_binding.h"
#include "input/touch_region.h"
#include "render/hud_icons.h"
#include "render/text_renderer.h"
#include "shell/frame_step.h"
#include "game/scene/game_main.h"
#include "game/scene/game.h"
#include "shell/global.h"
#include "ui/diary_list.h"
#include "ui/menu_caption.h"
#include "ui/menu_factory.h"
#include "ui/hud_frame.h"
#include "ui/window_draw.h"
#include "ui/window_game.h"
#include "ui/window_pool.h"
#include "ui/window_tick.h"

namespace {

constexpr int32_t kCursorSound = 2;
constexpr int32_t kCaptionIconFrame = 1;  // the small-cornered frame
constexpr int32_t kDecide = 3;
// At rest, window rows 2 to 5 show the four entries in view, while rows 0 and 1 lie above them.
// The 2 also stands as a plain number in the formulas that turn a row into an entry.
constexpr int32_t kMinRow = 2;
constexpr int32_t kMaxRow = 5;
constexpr int32_t kViewRows = 4;
constexpr int32_t kPageRows = 4;
constexpr float kRowAlphaForInput = 0.75f;
constexpr int32_t kEmptyItemsText = 187;
constexpr int32_t kEmptySkillsText = 188;

bool Fires(const char* key, const char* stick) { return IsActionRepeat(key, 0) || IsActionRepeat(stick, 0); }
// Fires also answers to the repeats of a held key. MoveCursor asks for a fresh press before it
// wraps from one end of the list to the other.
bool FreshPress(const char* key, const char* stick) { return IsActionTrigger(key, 0) || IsActionTrigger(stick, 0); }

CKrQuiListBtn* AsRow(CKrQuiWindowBase* w) { return dynamic_cast<CKrQuiListBtn*>(w); }

}  // namespace

// The list mode comes from the settings block given to SetList. Modes 3 to 7 share one kind of
// row, and a mode not named here gives a plain row.
int32_t ItemRowKindOf(int32_t listMode) {
  switch (listMode) {
    case 9: return kItemRowBare;
    case 0: return kItemRowBuy;
    case 1: return kItemRowSell;
    case 2: return kItemRowUpgrade;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: return kItemRowMix;
    case 8: return kItemRowPreview;
    default: return kItemRowPlain;
  }
}

// ---- the list ------------------------------------------------------------------------

CKrQuiItemListMenu::~CKrQuiItemListMenu() { FreeSubData(); }

// Pointer and size are cleared together, so a second call does nothing and the size does not
// outlive the block.
void CKrQuiItemListMenu::FreeSubData() {
  if (subData != nullptr) MemFree(subData);
  subData = nullptr;
  subDataSize = 0;
}

// Null for an index outside the children and for a child that is not a list row. Callers must test
// the result.
CKrQuiListBtn* CKrQuiItemListMenu::Row(int32_t index) const {
  if (index < 0 || index >= childCount) return nullptr;
  return AsRow(children[index]);
}

// The window's partValue chooses the list: 1 makes skill rows and other values item rows, with 2
// also handed down to the row's button part. The places given here are provisional, since
// RefreshRows sets the height of each row again from the scroll position.
void CKrQuiItemListMenu::BindParts() {
  const int32_t mode = params.partValue;
  const bool skills = mode == 1;
  listKind = skills ? 1 : 0;
  AllocChildren(kItemListRows);
  if (childCount != kItemListRows) return;
  CGame* game = GetWindowGame();
  for (int32_t i = 0; i < kItemListRows; ++i) {
    CKrQuiWindowBase* w = CreateGameMenuWindow(game, skills ? "SKILLLISTBTNMENU" : "ITEMLISTBTNMENU", 0.0f,
                                               kItemRowHeight * static_cast<float>(i));
    CKrQuiListBtn* row = AsRow(w);
    if (w != nullptr && row == nullptr) DestroyWindowTree(w, 1);
    if (row == nullptr) continue;
    SetChild(i, row);
    CKrQuiWindowBase* part = row->FindByName(skills ? "SKILLLISTBTN" : "ITEMLISTBTN", 0);
    WindowParams& p = row->params;
    // The row takes its size and touch rectangle from its button part, so that the area that can
    // be hit matches what is drawn. Without that part the row keeps the size it was created with.
    if (part != nullptr) {
      if (mode == 2) part->params.partValue = 2;
      p.width = part->params.width;
      p.height = part->params.height;
      p.hitLeft = 0.0f;
      p.hitTop = 0.0f;
      p.hitRight = part->params.width;
      p.hitBottom = part->params.height;
    }
    p.scrollX = p.scrollY = 0.0f;
    p.anchorX = p.anchorY = 0.0f;
    // The touch region must go while the row still has its old part id; it is registered again
    // under the new one just below.
    if (p.partId > 0) RemoveTouchRegion(row->TouchRegionId());
    p.partId = kItemListFirstPart + i;
    p.buttonNo = 1;
    row->RegisterTouchRegion();
    p.focusEffects = 3;
    p.readyEffects = 1;
    p.takeOverFlags = 3;
    // MoveCursor reads this index back to turn the row under the pointer into cursorRow.
    row->SetValue(i);
  }
}

// Replaces the whole content and puts scroll, cursor and decision back to the start. List, marks
// and block are copied, so the caller keeps its own. The block must not point into this list's
// subData, which is freed first.
void CKrQuiItemListMenu::SetList(const int32_t* list, const int32_t* listMarks, int32_t count, const void* block,
                                 int32_t size) {
  FreeSubData();
  scrollPos = 0.0f;
  scrollSpeed = 0.0f;
  topEntry = 0;
  pendingRow = -1;
  pendingCode = 0;
  std::fill(std::begin(ids), std::end(ids), -1);
  std::fill(std::begin(marks), std::end(marks), 0);
  cursorRow = kMinRow;
  // The entry arrays hold 2017: any more are left out.
  entryCount = list != nullptr ? std::clamp(count, 0, kItemListEntries) : 0;
  // The size is set after the copy has been made, so a failed allocation leaves size 0 and the
  // rows fall back to the plain kind.
  if (block != nullptr && size > 0) {
    subData = MemAlloc(static_cast<uint32_t>(size), "listsubdat");
    if (subData != nullptr) {
      std::memcpy(subData, block, static_cast<size_t>(size));
      subDataSize = size;
    }
  }
  // The arrays were filled with -1 and 0 above, so places past entryCount read as empty. A null
  // list has entryCount 0 and copies nothing.
  std::copy(list, list + entryCount, ids);
  if (listMarks != nullptr) std::copy(listMarks, listMarks + entryCount, marks);
  decidedEntry = -1;
  decidedId = -1;
  decidedMark = 0;
}

// At scrollPos 0, with rows higher than 40 pixels, the quotient is cut to 0 and first is -2, so
// window 2 shows entry 0. One row height further down it is cut to -1, first is -1, and window 2
// shows entry 1.
int32_t CKrQuiItemListMenu::RefreshRows() {
  const int32_t first = -2 - static_cast<int32_t>(std::trunc((scrollPos - 40.0f) / kItemRowHeight));
  const auto block = reinterpret_cast<intptr_t>(subData);
  for (int32_t i = 0; i < kItemListRows; ++i) {
    CKrQuiListBtn* row = Row(i);
    if (row == nullptr) continue;
    const int32_t entry = first + i;
    // A window outside the entries gets id -1 and state 1: DrawListRow then draws nothing for it
    // and OnPointer refuses it.
    if (entry < 0 || entry >= entryCount) {
      row->SetItem(-1, 0, block, subDataSize);
      row->SetState(1);
    } else {
      row->SetItem(ids[entry], marks[entry], block, subDataSize);
      row->SetState(0);
    }
    // Cut to whole pixels, while scrollPos keeps its fraction for the next scroll step.
    row->params.y = std::trunc(static_cast<float>(entry) * kItemRowHeight + scrollPos);
  }
  return first;
}

// Answers -1 when no row has the focus. One unsigned comparison refuses both a negative entry and
// one past the array, and places past entryCount hold -1 anyway.
int32_t CKrQuiItemListMenu::GetCursorItem() const {
  if (focus == nullptr || focus->GetFocusCount() == 0) return -1;
  const int32_t entry = cursorRow - 2 + topEntry;
  return static_cast<uint32_t>(entry) < static_cast<uint32_t>(kItemListEntries) ? ids[entry] : -1;
}

// The first match wins when an id stands in the list more than once. An id that is not in the list
// leaves the cursor where it was.
void CKrQuiItemListMenu::SetCursorToItem(int32_t id, int32_t immediate) {
  if (id == -1) return;
  const int32_t* begin = ids;
  const int32_t* end = begin + entryCount;
  const int32_t* at = std::find(begin, end, id);
  if (at == end) return;
  SetCursorToEntry(static_cast<int32_t>(at - begin), immediate);
}

// The entry lands on the fourth visible row, or higher near the start of the list. Entry 5 gives
// topEntry 2 and cursorRow 5; entry 1 gives topEntry 0 and cursorRow 3. The index is not checked
// against entryCount here, so the caller must pass an existing entry.
void CKrQuiItemListMenu::SetCursorToEntry(int32_t k, int32_t immediate) {
  topEntry = std::max(0, k - 3);
  cursorRow = k - topEntry + 2;
  const float target = static_cast<float>(topEntry) * -kItemRowHeight;
  const float kept = scrollPos;
  // The rows are laid once as if the scroll had already arrived, so that the window taking the
  // focus holds the wanted entry. Then the real position comes back, from which the list can still
  // glide.
  scrollPos = target;
  RefreshRows();
  scrollPos = kept;
  if (CKrQuiListBtn* row = Row(cursorRow)) {
    if (focus != nullptr && focus != row) focus->SetFocused(0, 1);
    focus = row;
    row->SetFocused(1, 1);
  }
  // Otherwise scrollPos stays as it was, and with the keys in use Update glides from there to
  // topEntry.
  if (immediate != 0) {
    scrollPos = target;
    scrollSpeed = 0.0f;
  }
}

bool CKrQuiItemListMenu::InsideTouchRect(float x, float y) const { return InsideHitRect(*this, x, y); }

// The edges themselves count as outside. The rectangle is measured from the window's place on the
// screen and leaves out its own scroll offset.
bool InsideHitRect(const CKrQuiWindowBase& w, float x, float y) {
  const float left = w.params.x + w.screenX;
  const float top = w.params.y + w.screenY;
  return x > left + w.params.hitLeft && x < left + w.params.hitRight && y > top + w.params.hitTop &&
         y < top + w.params.hitBottom;
}

int32_t CKrQuiItemListMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                   float clipTop, float clipRight, float clipBottom, int32_t extra) {
  // A closing list takes no input and does not scroll, but fades out like
  // any window, so that the pool can release it.
  if (deleteMark != 0) {
    CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
    return 0;
  }
  // The list steps once per draw: until the pending draw has happened, a further call neither
  // scrolls nor touches the decision.
  if (drawPending != 0) return 0;
  const int32_t first = RefreshRows();
  if (CanAcceptInput()) {
    if (WindowPointerMode()) {
      // Window 2 shows the top entry, hence first + 2. Following the scroll position here lets the
      // keys go on from the rows in view when they take over again.
      topEntry = std::max(0, first + 2);
      const TouchGesture* gesture = WindowGesture();
      // A list of four entries or fewer fits the view and is not dragged.
      if (gesture != nullptr && gesture->GetDragState() != 0 && entryCount > kViewRows) {
        PullScrollTowardsDrag(*gesture, [this](float x, float y) { return InsideTouchRect(x, y); }, &scrollSpeed);
      } else {
        MenuWheelScroll(&scrollSpeed);
      }
    } else {
      // The Enter key is queued as a decision on the focused row, in the same form OnPointer uses,
      // so keys and touches share the code below.
      if (focus != nullptr && IsActionTrigger("Enter", 0)) {
        pendingRow = focus->params.partId;
        pendingCode = kDecide;
      }
      GlideListScroll(&scrollPos, &scrollSpeed, static_cast<float>(topEntry) * -kItemRowHeight);
    }
  }
  // The far end of the scroll is the place where the last four entries fill the view: 10 entries
  // give -6 row heights, and 4 or fewer give 0.
  StepListScroll(&scrollPos, &scrollSpeed,
                 static_cast<float>(std::max(0, entryCount - kViewRows)) * -kItemRowHeight);

  // A decision is cleared here on the next step, so the owner has to read it before that.
  decidedEntry = -1;
  decidedId = -1;
  decidedMark = 0;
  if (pendingRow >= kItemListFirstPart && pendingRow < kItemListFirstPart + kItemListRows) {
    CKrQuiListBtn* row = Row(pendingRow - kItemListFirstPart);
    if (row != nullptr && row->CanAcceptInput()) {
      row->SetFocused(1, 0);
      // Any accepted touch state gives the row the focus, but a decision needs the code kDecide.
      if (pendingCode == kDecide) {
        // The 40 is the part id of window row 2, which agrees with the cursor formula as long as
        // kItemListFirstPart is 38. Part 43 with topEntry 6 decides entry 9. Because topEntry is
        // used and not the scroll position, a decision during a glide names the entry the cursor
        // is heading for.
        decidedEntry = pendingRow - 40 + topEntry;
        // A row above the first entry decides nothing.
        if (static_cast<uint32_t>(decidedEntry) < static_cast<uint32_t>(kItemListEntries)) {
          decidedId = ids[decidedEntry];
          decidedMark = marks[decidedEntry];
        } else {
          decidedEntry = -1;
        }
      }
    }
  }
  // Cleared even when the row could not accept it, so that a refused touch is not tried again
  // later.
  pendingRow = -1;
  const int32_t r =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  TickSelection(0);
  return r;
}

// Moves cursorRow freely, even out of the visible rows, and leaves it to ClampListCursor to settle
// it together with topEntry. The focus is then set from the result.
void CKrQuiItemListMenu::MoveCursor() {
  if (focusEnabled == 0 || IsActive() == 0) return;
  const bool pointer = WindowPointerMode();
  const bool hadFocus = focus != nullptr;
  const int32_t oldTop = topEntry;
  const CKrQuiWindowBase* oldFocus = focus;
  if (pointer) {
    if (CKrQuiWindowBase* marked = FindFocused()) focus = marked;
    // The marked window's index becomes the cursor row, so that the keys later start from the row
    // the pointer last marked.
    if (CKrQuiListBtn* row = AsRow(focus)) cursorRow = row->GetValue();
  } else {
    const int32_t at = cursorRow - 2 + topEntry;
    const int32_t last = entryCount - 1;
    if (Fires("Up", "LS_U")) {
      // The wrap picks the row that makes the entry entryCount - 1: with 10 entries and topEntry 0
      // that is row 11, and 11 - 2 + 0 = 9. A held key takes the plain step instead, so its
      // repeats do not run round the list.
      cursorRow = FreshPress("Up", "LS_U") && at <= 0 ? entryCount - topEntry + 1 : cursorRow - 1;
    } else if (Fires("Down", "LS_D")) {
      // Row 2 - topEntry stands for entry 0: with topEntry 6 it is -4, and -4 - 2 + 6 = 0.
      cursorRow = FreshPress("Down", "LS_D") && at >= last ? 2 - topEntry : cursorRow + 1;
    } else if (Fires("Right", "LS_R")) {
      if (FreshPress("Right", "LS_R") && at >= last) {
        cursorRow = 2 - topEntry;
      } else {
        // The first press goes to the last visible row; from there a press moves a page of four
        // rows. Left mirrors this with the first visible row.
        cursorRow = cursorRow < kMaxRow ? kMaxRow : cursorRow + kPageRows;
      }
    } else if (Fires("Left", "LS_L")) {
      if (FreshPress("Left", "LS_L") && at <= 0) {
        cursorRow = entryCount - topEntry + 1;
      } else {
        cursorRow = cursorRow <= kMinRow ? cursorRow - kPageRows : kMinRow;
      }
    } else if (focus == nullptr) {
      // Without a key and without a focus, the cursor starts on the first visible row.
      cursorRow = kMinRow;
    }
  }
  // Takes both values by pointer, because bringing the cursor back into rows 2 to 5 can mean
  // moving topEntry. It runs for the pointer too.
  ClampListCursor(&topEntry, &cursorRow, kMinRow, kMaxRow, entryCount, kViewRows);
  CKrQuiListBtn* row = entryCount > 0 && cursorRow >= 0 ? Row(cursorRow) : nullptr;
  // An empty list, or a cursor with no row window, ends without focus, and GetCursorItem then
  // answers -1.
  if (row == nullptr) {
    focus = nullptr;
    cursorShown = 0;
  } else {
    focus = row;
    row->SetFocused(1, 0);
    cursorShown = 1;
  }
  // Sounds for the keys alone, and just when the cursor had a row before and either the row or the
  // top entry changed. Scrolling under an unmoved row therefore sounds as well.
  if (!pointer && hadFocus && (focus != oldFocus || topEntry != oldTop)) PlayWindowSound(kCursorSound);
}

// Records the row for Update and returns the hit window whether or not the row was accepted. Rows
// still fading, with alpha below 0.75, and rows without an entry are refused.
CKrQuiWindowBase* CKrQuiItemListMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  if (IsVisible() == 0) return nullptr;
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  const int32_t part = ListRowPartHit(hit, regionId, value, kItemListFirstPart, kItemListRows);
  if (part < 0) return hit;
  const CKrQuiListBtn* row = Row(part - kItemListFirstPart);
  if (row == nullptr || row->alpha < kRowAlphaForInput || row->GetState() != 0) return hit;
  pendingRow = part;
  pendingCode = static_cast<int32_t>(state);
  return hit;
}

void CKrQuiItemListMenu::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  if (drawPending == 0) return;
  if (alpha > 0.001f) {
    // The scope object ends with this block, before the base Draw. DrawListRow opens its own for
    // each row it draws.
    const MenuUnitsScope units;
    const float left = params.x + screenX + params.scrollX;
    const float top = params.y + screenY + params.scrollY;
    if (entryCount > kViewRows) {
      const float total = static_cast<float>(entryCount) * kItemRowHeight;
      // The bar's ends are fractions of the whole list height, with 328 pixels as the height in
      // view. Scrolling down makes scrollPos negative, hence the minus signs.
      DrawScrollBar(graphics, tex, left + 468.0f, top - 12.0f, 352, alpha, -scrollPos / total,
                    (328.0f - scrollPos) / total);
    }
    if (entryCount == 0 && text != nullptr) {
      const char* empty = GetText(params.partValue == 1 ? kEmptySkillsText : kEmptyItemsText);
      if (empty != nullptr) DrawShadowText(text, left, top, empty, colour & 0xFFFFFFu, 0.0f, alpha, 1.5f, 1.0f, 0.0f);
    }
  }
  CKrQuiWindowBase::Draw(graphics, tex, text);
}

// ---- the rows ---------------------------------------------------------------------------

void CKrQuiItemListBtn::BindParts() { button = FindByName("ITEMLISTBTN", 0); }

// The comparison values and the row kind are reset first, because the same window is given another
// entry as the list scrolls. Without a block the row stays plain and the enabled state is not
// touched.
void CKrQuiItemListBtn::SetItem(intptr_t id, intptr_t mark, intptr_t block, intptr_t size) {
  entryId = static_cast<int32_t>(id);
  compareItem = -1;
  markWord = static_cast<int32_t>(mark);
  rowKind = kItemRowPlain;
  referenceValue = -1;
  const auto* data = reinterpret_cast<const ListSubData*>(block);
  if (data == nullptr || size <= 0) return;
  // The comparison fields are read just from a block of full size. A shorter block must still hold
  // listMode, which is read below in either case.
  if (static_cast<size_t>(size) >= sizeof(ListSubData)) {
    compareItem = data->compareItem;
    referenceValue = data->referenceValue;
  }
  rowKind = ItemRowKindOf(data->listMode);
  SetEnabled(1, 0, 1);
}

void CKrQuiItemListBtn::SetValue(int32_t value) { rowValue = value; }
int32_t CKrQuiItemListBtn::GetValue() const { return rowValue; }
// State 1 marks a window without an entry, 0 one that shows an entry; RefreshRows sets it on each
// pass.
void CKrQuiItemListBtn::SetState(int32_t state) { rowState = state; }
int32_t CKrQuiItemListBtn::GetState() const { return rowState; }

void CKrQuiItemListBtn::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  DrawListRow(this, button, rowState, graphics, tex, text);
}

// The shared frame of a list row: the window itself first, then its content through the virtual
// DrawItem. The content takes its alpha from the button part when there is one, so both fade
// together.
void DrawListRow(CKrQuiListBtn* row, const CKrQuiWindowBase* part, int32_t state, GraphicSystem* graphics,
                 CTexMgr* tex, TextRenderer* text) {
  if (state == 1) {
    row->ClearDrawn();
    return;
  }
  if (row->drawPending == 0) return;
  // The call names the base class on purpose: through the virtual Draw an item row would come
  // straight back into this function and never end.
  row->CKrQuiWindowBase::Draw(graphics, tex, text);
  if (row->alpha <= 0.001f) return;
  float x = row->params.x + row->screenX + row->params.scrollX;
  float y = row->params.y + row->screenY + row->params.scrollY;
  float a = part != nullptr ? part->alpha : row->alpha;
  BlendMoveFrom(*row, &x, &y, &a);
  const MenuUnitsScope units;
  row->DrawItem(graphics, tex, text, x, y, a, row->scale);
}

// Draws one 96 x 96 texel cell of the menu sheet into the given rectangle. A sheet that reports no
// size is skipped, because its size is the divisor below.
void DrawMarkCell(CTexMgr* tex, float x0, float y0, float x1, float y1, float alpha, uint32_t colour) {
  CGame* game = GetWindowGame();
  if (tex == nullptr || game == nullptr || game->global == nullptr) return;
  const TexSlot sheet = game->global->system_textures[kTexMenuParts1];
  const auto w = static_cast<float>(tex->GetWidth(sheet));
  const auto h = static_cast<float>(tex->GetHeight(sheet));
  if (w <= 0.0f || h <= 0.0f) return;
  // Texel places become fractions of the sheet: on a sheet 1024 wide, 576 to 672 is 0.5625 to
  // 0.65625. The colour's top byte is masked off because alpha is passed on its own.
  tex->DrawSprite(sheet, x0, y0, x1, y1, 576.0f / w, 96.0f / h, 672.0f / w, 192.0f / h, 0.0f, alpha, 0.0f,
                  colour & 0xFFFFFFu);
}

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0xFF7F7F7Fu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF7FFF7Fu;
constexpr uint32_t kPaleYellow = 0xFFFFFF7Fu;
constexpr int32_t kUpgradedNameText = 115;
constexpr int32_t kSpecialEntryText = 128;
constexpr int32_t kMixLabelText = 163;
constexpr int32_t kNoItemCaptionText = 189;
constexpr int32_t kNoSkillCaptionText = 190;
constexpr int32_t kUpgradedCaptionText = 92;
constexpr int32_t kItemCaptionText = 93;
constexpr int32_t kSkillNameOpenText = 94;
constexpr int32_t kSkillNameCloseText = 95;
constexpr int32_t kSkillPowerText = 96;
// Maps a column of the row to an index in the record's levels: column 1 shows levels[5], column 4
// levels[4]. The two icon tables are indexed by column, so a change of order here needs the same
// change there.
constexpr int32_t kPositionAttribute[8] = {0, 5, 6, 7, 4, 3, 1, 2};
constexpr int32_t kArmourIcons[8] = {24, 25, 26, 27, 20, 21, 22, 23};
constexpr int32_t kPlainIcons[8] = {16, 17, 18, 19, 20, 21, 22, 23};

bool ShowsAttributes(uint8_t kind) { return kind < 56 || kind == 135 || kind == 137 || kind == 139; }

// Buying, mixing and bare rows show no count box.
bool HasCountBox(int32_t kind) {
  return kind == kItemRowPlain || kind == kItemRowSell || kind == kItemRowUpgrade || kind == kItemRowPreview;
}

// Works on its own copy of the first colour, so that constants and fields can be passed without
// being changed.
uint32_t Modulate(uint32_t a, uint32_t b) {
  MulColor(&a, b);
  return a;
}

}  // namespace

// Decides what an item row shows without drawing anything; DrawItem places the result. An id
// without a valid record leaves shown false, and the row then stays without content.
void LookItemRow(const GameMain& main, int32_t id, int32_t rowKind, int32_t referenceValue, int32_t compareItem,
                 float scale, ItemRowLook* look) {
  *look = ItemRowLook{};
  const ItemRecord* record = id >= 0 ? main.GetItemRecord(id) : nullptr;
  if (record == nullptr || record->id < 0) return;
  look->shown = true;
  look->icon = record->iconNo;
  const bool limited = rowKind == kItemRowBuy || rowKind == kItemRowMix;
  // When buying or mixing, an item with no room left turns grey. DrawItem uses the same colour for
  // the name.
  if (limited && main.GetItemRoom(id) < 1) look->iconColour = kGrey;

  // Upgrade totals are looked up for ids from 1000 up; a smaller id keeps its plain name.
  const int32_t total = id >= 1000 ? main.GetItemUpgradeTotal(id) : 0;
  const char* name = record->name != nullptr ? record->name : "";
  if (total > 0) {
    StrFormat(look->name, GetText(kUpgradedNameText), name, total);
  } else {
    StrFormat(look->name, "%s", name);
  }

  if (HasCountBox(rowKind)) {
    look->countShown = true;
    look->count = main.GetItemCount(id);
    char digits[16];
    const auto n = static_cast<float>(StrFormat(digits, "%d", look->count));
    look->countCell = static_cast<int32_t>(std::lround(18.0f * scale));
    // The number is right-aligned on three digit cells. At scale 1 a cell is 18 and a digit takes
    // 9, so the right edge is 443, and the left edge is 434 for one digit and 425 for two.
    const float half = static_cast<float>(look->countCell) / 2.0f;
    look->countLeft = 416.0f + (3.0f - n) * half;
    look->countRight = 416.0f + 3.0f * half;
    if (look->count >= main.GetItemMax(id)) look->countColour = kPaleYellow;
  }

  if (rowKind == kItemRowMix) {
    const CGame* game = main.game;
    // Recipes are indexed by the id of the item they make. An id beyond the table gives a null
    // recipe, and the loop below then does not run.
    const MixRecipe* recipe = game != nullptr && game->mixes.recipes != nullptr && record->id < kMixRecipeCount
                                  ? &game->mixes.recipes[record->id]
                                  : nullptr;
    for (int32_t m = 0; recipe != nullptr && m < ItemRowLook::kMaterials; ++m) {
      const int32_t material = recipe->items[m];
      const int32_t need = recipe->counts[m];
      // Unused places of the recipe are skipped and the others packed together, so DrawItem can
      // run from 0 to materials without gaps.
      if (material < 0 || need <= 0) continue;
      const ItemRecord* mr = main.GetItemRecord(material);
      const int32_t at = look->materials++;
      look->materialIcons[at] = mr != nullptr ? mr->iconNo : 0;
      look->materialCounts[at] = need;
      // Red marks a material of which fewer are held than the recipe needs: needing 3 and holding
      // 2 is red, holding 3 is white.
      look->materialColours[at] = main.GetItemCount(material) < need ? kRed : kWhite;
    }
  }

  if (ShowsAttributes(record->kind)) {
    look->attributesShown = true;
    int8_t levels[kItemLevelCount];
    // The levels are copied because ApplyMaterialTransfer changes them in place, and the record in
    // the table must stay as it is.
    std::copy(std::begin(record->levels), std::end(record->levels), levels);
    const int32_t category = main.GetItemCategory(id);
    if (rowKind == kItemRowPreview && (category == 1 || category == 2)) ApplyMaterialTransfer(levels);
    const ItemRecord* other = compareItem != -1 ? main.GetItemRecord(compareItem) : nullptr;
    const bool armourIcons = category == 2 || referenceValue == 2;
    for (int32_t i = 0; i < ItemRowLook::kAttributes; ++i) {
      const int32_t a = kPositionAttribute[i];
      const int32_t v = levels[a];
      look->values[i] = v;
      look->valueIcons[i] = armourIcons ? kArmourIcons[i] : kPlainIcons[i];
      look->valueFields[i] = 1;
      // With an item to compare, the colour tells better or worse: level 3 against 1 is green, 1
      // against 3 red, equal white. Without one, red marks a negative level, which also gets a
      // second place for its sign.
      if (other != nullptr) {
        const int32_t w = other->levels[a];
        look->valueColours[i] = w < v ? kGreen : w > v ? kRed : kWhite;
      } else if (v < 0) {
        look->valueColours[i] = kRed;
        look->valueFields[i] = 2;
      }
    }
  }

  if (rowKind == kItemRowBuy || rowKind == kItemRowSell || rowKind == kItemRowUpgrade || rowKind == kItemRowMix) {
    look->price = main.GetItemPrice(id, rowKind);
    // A mixing row leaves out a price of zero, while the other three kinds show theirs in any
    // case.
    look->priceShown = rowKind != kItemRowMix || look->price > 0;
    // Selling costs nothing, so its price does not turn red. Both sides are widened to 64 bits, so
    // the comparison does not hinge on the type of PartyMoney.
    if (rowKind != kItemRowSell && static_cast<int64_t>(look->price) > static_cast<int64_t>(main.PartyMoney))
      look->priceColour = kRed;
  }
}

// Two negative ids have a meaning here: -1 is an empty row and draws nothing, and -2 is an entry
// that shows a fixed text in place of an item.
void CKrQuiItemListBtn::DrawItem(GraphicSystem*, CTexMgr* tex, TextRenderer* text, float x, float y, float opacity,
                                 float itemScale) {
  if (entryId == -1) return;
  const float w = params.width;
  // An offset in the row, scaled about the row's centre.
  auto X = [&](float dx) { return (dx - w / 2.0f) * itemScale + w / 2.0f + x; };
  // In a row 80 high at scale 0.5, an offset of 8 becomes (8 - 40) * 0.5 + 40 = 24, so the content
  // shrinks towards the middle of the row.
  auto Y = [&](float dy) { return (dy - params.height / 2.0f) * itemScale + params.height / 2.0f + y; };
  // Gives the horizontal factor that fits a text into its room. A text 300 wide at size 1.75 takes
  // 525; with room for 368 the factor is about 0.70. A text that fits, or has no width, gets 1.
  auto Squeeze = [&](const char* s, float size, float room) {
    int32_t width = 0;
    if (text != nullptr) MeasureText(text, s, 1.0f, &width, nullptr, 1.0f);
    return width > 0 && static_cast<float>(width) * size > room ? room / (static_cast<float>(width) * size) : 1.0f;
  };
  if (entryId == -2) {
    const char* s = GetText(kSpecialEntryText);
    const float size = 28.0f / 16.0f * itemScale;
    if (text != nullptr)
      DrawShadowText(text, X(30.0f), Y(8.0f), s, Modulate(kWhite, colour) & 0xFFFFFFu, 0.0f, opacity, size,
                     Squeeze(s, size, 368.0f * itemScale), 0.0f);
    return;
  }
  CGame* game = GetWindowGame();
  GameMain* main = game != nullptr ? game->gameMain : nullptr;
  if (main == nullptr) return;
  ItemRowLook look;
  LookItemRow(*main, entryId, rowKind, referenceValue, compareItem, itemScale, &look);
  if (!look.shown) return;
  const uint32_t iconColour = Modulate(look.iconColour, colour);
  DrawItemIcon(*main, look.icon, static_cast<int32_t>(X(376.0f)), static_cast<int32_t>(Y(10.0f)), opacity,
               4.0f * itemScale, iconColour, 0);
  // The dark box at half opacity is filled first, so that the digits lie over it. It is as wide as
  // the digits and not as the full three places.
  if (look.countShown && text != nullptr) {
    char digits[16];
    StrFormat(digits, "%d", look.count);
    const auto cell = static_cast<float>(look.countCell);
    if (tex != nullptr)
      tex->FillRectF(X(look.countLeft), Y(54.0f), X(look.countRight), Y(54.0f) + cell, 0xFF000000u, 0.0f,
                     opacity * 0.5f, 0.0f);
    DrawOutlineText(text, X(look.countLeft), Y(54.0f), digits, look.countColour & 0xFFFFFFu, 0.0f, opacity,
                    cell / 16.0f, 1.0f, 0.0f, 0);
  }
  if (text != nullptr) {
    const float size = 28.0f / 16.0f * itemScale;
    DrawShadowText(text, X(30.0f), Y(8.0f), look.name, iconColour & 0xFFFFFFu, 0.0f, opacity, size,
                   Squeeze(look.name, 1.0f, 368.0f), 0.0f);
    const ItemRecord* record = main->GetItemRecord(entryId);
    const char* shortText = record != nullptr && record->effectComment != nullptr ? record->effectComment : "";
    DrawShadowText(text, X(62.0f), Y(38.0f), shortText, Modulate(kPaleYellow, colour) & 0xFFFFFFu, 0.0f, opacity,
                   20.0f / 16.0f * itemScale, Squeeze(shortText, 1.0f, 226.0f), 0.0f);
    if (look.priceShown) {
      char price[24];
      // The character count includes the G and right-aligns the price at 356: at scale 1, 250G has
      // 4 characters of 11 pixels and starts at 312.
      const int32_t chars = StrFormat(price, "%dG", look.price);
      DrawShadowText(text, X(356.0f) - static_cast<float>(chars) * 11.0f * itemScale, Y(12.0f), price,
                     Modulate(Modulate(look.priceColour, iconColour), colour) & 0xFFFFFFu, 0.0f, opacity,
                     22.0f / 16.0f * itemScale, 1.0f, 0.0f);
    }
    if (rowKind == kItemRowMix) DrawShadowText(text, X(64.0f), Y(58.0f), GetText(kMixLabelText),
                                               colour & 0xFFFFFFu, 0.0f, opacity, 1.0f, 1.0f, 0.0f);
  }
  // The materials follow the label 8 pixels to its right.
  int32_t labelWidth = 0;
  if (look.materials > 0 && text != nullptr) MeasureText(text, GetText(kMixLabelText), 1.0f, &labelWidth, nullptr, 1.0f);
  // With a label 40 pixels wide the first material stands at 112 and the next at 160. Each number
  // is placed 8 pixels to the right of its icon's left edge.
  float mx = 64.0f + static_cast<float>(labelWidth) + 8.0f;
  for (int32_t m = 0; m < look.materials; ++m) {
    DrawItemIcon(*main, look.materialIcons[m], static_cast<int32_t>(X(mx)), static_cast<int32_t>(Y(58.0f)), opacity,
                 itemScale, colour, 0);
    DrawHudNumber(*main, 0, static_cast<int16_t>(X(mx + 8.0f)), static_cast<int16_t>(Y(58.0f)),
                  look.materialCounts[m], 3, opacity, Modulate(look.materialColours[m], colour));
    mx += 48.0f;
  }
  for (int32_t i = 0; look.attributesShown && i < ItemRowLook::kAttributes; ++i) {
    // At scale 1 the eight columns run from 36 to 323 in steps of 41, each number 16 pixels to the
    // right of its icon.
    const float ax = 364.0f - 41.0f * static_cast<float>(8 - i) * itemScale;
    DrawSheetIcon(*main, look.valueIcons[i], static_cast<int32_t>(X(ax)), static_cast<int32_t>(Y(56.0f)), opacity,
                  itemScale, colour, 0);
    // A colour of 0 means that none was chosen for this value, and the row's own colour is used as
    // it is.
    const uint32_t c = look.valueColours[i] != 0 ? Modulate(look.valueColours[i], colour) : colour;
    DrawHudNumber(*main, 0, static_cast<int16_t>(X(ax + 16.0f)), static_cast<int16_t>(Y(56.0f)), look.values[i],
                  look.valueFields[i], opacity, c);
  }
  // Drawn last, so the mark lies over the icon and the numbers. At scale 1 it covers 96 x 96
  // pixels and reaches 9 above the row's top.
  if (markWord != 0) DrawMarkCell(tex, X(359.0f), Y(-9.0f), X(455.0f), Y(87.0f), opacity, kWhite);
}

// ---- the panes --------------------------------------------------------------------------

void CKrQuiItemCaption::SetText(const char* newTitle, const char* body) {
  // Each text is cut to its buffer when too long, and null becomes an empty text. Setting the mode
  // here makes the next Draw show these lines in place of an item or skill.
  std::snprintf(title, sizeof title, "%s", newTitle != nullptr ? newTitle : "");
  std::snprintf(text, sizeof text, "%s", body != nullptr ? body : "");
  mode = kModeFree;
}

// Works out the caption's texts for the current mode and leaves shown false when there is nothing
// to show. The help pointer may lead into the caption's own text, so the look must not outlive the
// caption or a change of its text.
void LookItemCaption(const GameMain& main, const CKrQuiItemCaption& caption, CaptionLook* look) {
  *look = CaptionLook{};
  if (caption.mode == CKrQuiItemCaption::kModeItem) {
    // Id -2 gives a fixed text for no item, while -1 and other ids without a valid record leave
    // the caption empty. The skill branch treats slot -2 in the same way.
    if (caption.itemId == -2) {
      look->shown = true;
      StrFormat(look->name, "%s", GetText(kNoItemCaptionText));
      return;
    }
    const ItemRecord* record = caption.itemId >= 0 ? main.GetItemRecord(caption.itemId) : nullptr;
    if (record == nullptr || record->id < 0) return;
    look->shown = true;
    look->itemIcon = record->iconNo;
    const char* name = record->name != nullptr ? record->name : "";
    const int32_t total = caption.itemId >= 1000 ? main.GetItemUpgradeTotal(caption.itemId) : 0;
    if (total > 0) {
      StrFormat(look->name, GetText(kUpgradedCaptionText), name, total);
    } else {
      StrFormat(look->name, GetText(kItemCaptionText), name);
    }
    StrFormat(look->beside, "%s", record->effectComment != nullptr ? record->effectComment : "");
    look->help = record->comment != nullptr ? record->comment : "";
  } else if (caption.mode == CKrQuiItemCaption::kModeSkill) {
    if (caption.slot == -2) {
      look->shown = true;
      StrFormat(look->name, "%s", GetText(kNoSkillCaptionText));
      return;
    }
    // A slot whose skill level is below 1 shows nothing, not even its name.
    if (main.GetSlotSkillLevel(caption.member, caption.slot) < 1) return;
    const SkillRecord* skill = main.GetSlotSkill(caption.member, caption.slot);
    look->shown = true;
    look->skillIcon = main.GetSlotSkillIcon(caption.member, caption.slot);
    StrFormat(look->name, "%s%s%s", GetText(kSkillNameOpenText), skill != nullptr ? skill->name : "",
              GetText(kSkillNameCloseText));
    StrFormat(look->beside, GetText(kSkillPowerText), main.GetSlotSkillPowerRating(caption.member, caption.slot));
    const char* help = main.GetSlotSkillDesc(caption.member, caption.slot);
    look->help = help != nullptr ? help : "";
  } else if (caption.mode == CKrQuiItemCaption::kModeFree) {
    look->shown = true;
    StrFormat(look->name, "%s", caption.title);
    look->help = caption.text;
  }
}

// The flag is read before the base Draw, so the test below does not depend on what that call does
// to it.
void CKrQuiItemCaption::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* renderer) {
  const bool pending = drawPending != 0;
  CKrQuiWindowBase::Draw(graphics, tex, renderer);
  if (!pending || alpha <= 0.001f || renderer == nullptr) return;
  CGame* game = GetWindowGame();
  GameMain* main = game != nullptr ? game->gameMain : nullptr;
  if (main == nullptr) return;
  CaptionLook look;
  LookItemCaption(*main, *this, &look);
  if (!look.shown) return;
  float x = params.x + screenX + params.scrollX;
  float y = params.y + screenY + params.scrollY;
  float a = alpha;
  BlendMoveFrom(*this, &x, &y, &a);
  const MenuUnitsScope units;
  const uint32_t rgb = colour & 0xFFFFFFu;
  const uint32_t pale = Modulate(kPaleYellow, colour) & 0xFFFFFFu;
  // Measures at the size it is given, so the width already includes the size: 790 pixels in a room
  // of 632 give a factor of 0.8.
  auto Squeeze = [&](const char* s, float size, float room) {
    int32_t width = 0;
    MeasureText(renderer, s, size, &width, nullptr, 1.0f);
    return width > 0 && static_cast<float>(width) > room ? room / static_cast<float>(width) : 1.0f;
  };
  // Free text goes through DrawTaggedText in two blocks 32 pixels apart, without icon or
  // squeezing.
  if (mode == kModeFree) {
    DrawTaggedText(renderer, static_cast<int32_t>(x), static_cast<int32_t>(y), look.name, 28, a, 1.0f, -1, 0, rgb,
                   0);
    DrawTaggedText(renderer, static_cast<int32_t>(x), static_cast<int32_t>(y + 32.0f), look.help, 28, a, 1.0f, -1, 0,
                   rgb, 0);
    return;
  }
  const bool skill = mode == kModeSkill;
  const float nameX = skill ? 64.0f : 68.0f;
  const float nameY = skill ? 2.0f : 0.0f;
  if (look.itemIcon >= 0) {
    // The icon sits in a 66 x 66 frame of 16-texel corners.
    const auto left = static_cast<int32_t>(x);
    const auto top = static_cast<int32_t>(y);
    DrawHudFrame(main, kCaptionIconFrame, left, top - 2, left + 66, top + 64, a, colour);
    DrawItemIcon(*main, look.itemIcon, static_cast<int32_t>(x + 1.0f), static_cast<int32_t>(y - 1.0f), a,
                 4.0f * scale, colour, 0);
  }
  const int32_t advance = DrawShadowText(renderer, x + nameX, y + nameY, look.name, rgb, 0.0f, a, 2.0f, 1.0f, 0.0f);
  if (look.beside[0] != '\0') {
    // The short text starts where the name ended. For an item its room reaches to 880 from the
    // caption's left: after a name 200 wide it starts at 276 and has 604 left. A skill's text is
    // not squeezed.
    const float bx = x + nameX + static_cast<float>(advance) + (skill ? 16.0f : 8.0f);
    const float size = skill ? 1.5f : 1.625f;
    DrawShadowText(renderer, bx, y + (skill ? 6.0f : 4.0f), look.beside, pale, 0.0f, a, size,
                   skill ? 1.0f : Squeeze(look.beside, size, x + 880.0f - bx), 0.0f);
  }
  if (look.help[0] != '\0') {
    const float room = skill ? 656.0f : 632.0f;
    const float size = skill ? 1.75f : 1.75f;
    DrawShadowText(renderer, x + (skill ? 88.0f : 84.0f), y + (skill ? 34.0f : 36.0f), look.help, rgb, 0.0f, a, size,
                   Squeeze(look.help, size, room), 0.0f);
  }
}

// The order of the names must match the record's levels, since SetItemInfo uses one index for
// both. A part the window does not have is passed over when the values are written.
void CKrQuiItemInfo::BindParts() {
  static constexpr const char* kAttributeParts[kAttributes] = {"ZOKUATK",    "ZOKUFRAME", "ZOKUFREEZE", "ZOKUPARA",
                                                               "ZOKUPOISON", "ZOKUABS",   "ZOKUCRI",    "ZOKUSP"};
  name = FindByName("ITEMNAME", 0);
  strength = FindByName("STR", 0);
  defence = FindByName("DEF", 0);
  newStrength = FindByName("NSTR", 0);
  newDefence = FindByName("NDEF", 0);
  char buffer[16];
  for (int32_t i = 0; i < kAttributes; ++i) {
    attributes[i] = FindByName(kAttributeParts[i], 0);
    // The part for the new value has the same name with an N in front: ZOKUATK and NZOKUATK. The
    // longest name has 10 characters, so with the N and the closing zero 12 of the 16 bytes are
    // used.
    std::snprintf(buffer, sizeof buffer, "N%s", kAttributeParts[i]);
    newAttributes[i] = FindByName(buffer, 0);
  }
}

// Fills the pane for an item and sets its levels against those of the compared one. It writes the
// name, the new values and the attribute rows, but not the strength and defence parts, which
// BindParts merely looks up. An unknown item blanks what it writes.
void CKrQuiItemInfo::SetItemInfo(int32_t item, int32_t compared) {
  constexpr int32_t kWeaponLabels = 97;
  constexpr int32_t kArmourLabels = 105;
  constexpr int32_t kUpgradedName = 114;
  auto Put = [](CKrQuiWindowBase* part, const char* value) {
    if (part != nullptr) part->SetText(value);
  };
  auto Blank = [&] {
    for (int32_t i = 0; i < kAttributes; ++i) {
      Put(attributes[i], "");
      Put(newAttributes[i], "");
    }
  };
  CGame* game = GetWindowGame();
  const GameMain* main = game != nullptr ? game->gameMain : nullptr;
  const ItemRecord* record = main != nullptr && item >= 0 ? main->GetItemRecord(item) : nullptr;
  if (record == nullptr) {
    Put(name, "");
    Put(newStrength, "---");
    Put(newDefence, "---");
    Blank();
    return;
  }
  char buffer[256];
  const char* itemName = record->name != nullptr ? record->name : "";
  const int32_t total = item >= 1000 ? main->GetItemUpgradeTotal(item) : 0;
  if (total >= 1) {
    StrFormat(buffer, GetText(kUpgradedName), itemName, total);
  } else {
    StrFormat(buffer, "%s", itemName);
  }
  Put(name, buffer);
  // A base value of zero or less shows as three dashes, the same as for an unknown item.
  auto Base = [&](CKrQuiWindowBase* part, int32_t value) {
    if (value > 0) {
      StrFormat(buffer, "%3d", value);
      Put(part, buffer);
    } else {
      Put(part, "---");
    }
  };
  Base(newStrength, record->strBase);
  Base(newDefence, record->defBase);
  int32_t labels = -1;
  // Kinds 1 to 7 and 32 to 55 each have eight label texts in a row, from 97 and from 105. Another
  // kind keeps its name and base values but gets empty attribute rows.
  if (record->kind >= 1 && record->kind <= 7) labels = kWeaponLabels;
  if (record->kind >= 32 && record->kind <= 55) labels = kArmourLabels;
  if (labels < 0) {
    Blank();
    return;
  }
  const ItemRecord* other = compared >= 0 ? main->GetItemRecord(compared) : nullptr;
  for (int32_t i = 0; i < kAttributes; ++i) {
    Put(attributes[i], GetText(labels + i));
    const int32_t value = record->levels[i];
    const char* prefix = "";
    // The prefix goes in front of the number: level 3 against a compared level of 1 gives
    // "#595c3", and 1 against 3 gives "#900c1". Equal levels, or no compared item, leave the plain
    // number.
    if (other != nullptr && other->levels[i] < value) prefix = "#595c";
    if (other != nullptr && other->levels[i] > value) prefix = "#900c";
    StrFormat(buffer, "%s%d", prefix, value);
    Put(newAttributes[i], buffer);
  }
}

namespace {

// These two functions let other menu code set a caption through a plain window pointer. A window
// of another class, or null, is left alone.
void CaptionLines(CKrQuiWindowBase* window, const char* title, const char* body) {
  if (auto* caption = dynamic_cast<CKrQuiItemCaption*>(window)) caption->SetText(title, body);
}
void CaptionItem(CKrQuiWindowBase* window, int itemId) {
  auto* caption = dynamic_cast<CKrQuiItemCaption*>(window);
  if (caption == nullptr) return;
  caption->mode = CKrQuiItemCaption::kModeItem;
  caption->itemId = itemId;
}
constexpr MenuCaptionCalls kCaptionCalls = {&CaptionLines, &CaptionItem};

}  // namespace

// The table of caption calls is handed over by address, which holds because it has static storage.
// The numbers are the keys under which the classes are registered.
void RegisterItemListClasses() {
  InstallMenuCaption(&kCaptionCalls);
  RegisterMenuClass(15, &MakeMenuClass<CKrQuiItemCaption>);
  RegisterMenuClass(17, &MakeMenuClass<CKrQuiItemInfo>);
  RegisterMenuClass(20, &MakeMenuClass<CKrQuiItemListBtn>);
  RegisterMenuClass(21, &MakeMenuClass<CKrQuiItemListMenu>);
}
