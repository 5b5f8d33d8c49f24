/*
 * Runs a fixed set of scrolling item lists by touch and keys, and reports what happens through
 * callbacks. A channel is open while its id is not negative and active while its order is not
 * negative; place 0 is the front and alone takes keys and drags. Scroll positions are counted in
 * items, not pixels, so 2.5 means two and a half items have passed. Once per tick, UpdateLists(-1)
 * reads the touch panel into one shared tracker, then moves every open channel through touch,
 * keys, inertia, easing and end handling before it sends events. A list is opened, filled and
 * given its callbacks, then activated, which settles its margin lines and starting scroll.
 */
#include "input/list_scroll.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/memory/mem_alloc.h"
#include "core/table/number.h"
#include "input/input_host.h"
#include "input/key_binding.h"
#include "input/touch_panel.h"

namespace {

constexpr int32_t kDefaultItemSize = 32;
constexpr int32_t kDefaultRect[4] = {16, 16, 128, 128};
constexpr float kRestSpeed = 0.0025f;  // items per tick below which inertia stops
constexpr float kEaseRate = 4.0f;
// With a scrollFactor of 1 each update adds 4 * 0.2 = 0.8 to easeT. The first update therefore
// covers about 94% of the way (EaseOut(0.8) = 0.944) and the second lands on the target.
constexpr float kScrollEaseSpeed = 0.2f;
// Touch points are scaled to a screen 480 units wide, whatever the real resolution. List
// rectangles must use the same units for hit tests to match.
constexpr float kVirtualWidth = 480.0f;
constexpr int32_t kVirtualHeight = 270;
// Items past this many would not fit the arena's largest block.
constexpr int32_t kMaxItems = 1000000000 / static_cast<int32_t>(sizeof(ListItem));

// Key bits, as the console pad's.
enum ListKey : uint32_t {
  kKeyBack = 2,
  kKeyEnter = 8,
  kKeyLeft = 1024,
  kKeyDown = 2048,
  kKeyUp = 4096,
  kKeyRight = 8192,
};

// Several rows may feed one bit, so "Up" and "LS_U" look the same to KeyStep.
struct KeyAction {
  const char* action;
  uint32_t bit;
  bool trigger;  // else repeat
};

constexpr KeyAction kKeyActions[] = {
    {"Up", kKeyUp, false},     {"Down", kKeyDown, false},  {"Left", kKeyLeft, false},
    {"Right", kKeyRight, false}, {"Enter", kKeyEnter, true}, {"Back", kKeyBack, true},
    {"LS_U", kKeyUp, false},   {"LS_D", kKeyDown, false},  {"LS_L", kKeyLeft, false},
    {"LS_R", kKeyRight, false},
};

// Fractional on purpose: a height of 112 with items of 32 gives 3.5. An item size below 1 gives 0
// instead of a division by zero.
float VisibleCount(const ListChannel& c) {
  if (c.itemSize < 1) return 0.0f;
  const int32_t extent = c.direction == 0 ? c.height : c.width;
  return static_cast<float>(extent) / static_cast<float>(c.itemSize);
}

// Divisions and page steps need at least one visible item, even when the
// list is shorter than an item.
float VisibleAtLeastOne(const ListChannel& c) { return std::max(1.0f, VisibleCount(c)); }

// The scroll that puts the last item flush with the end of the view: 10 items with 3.5 visible
// give 6.5. A list that fits its view gives 0 and cannot scroll.
float MaxScroll(const ListChannel& c) { return std::max(0.0f, static_cast<float>(c.count) - VisibleCount(c)); }

int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

bool IsWhole(float v) { return v == std::floor(v); }

// Both ends clamped to the items, the last not before the first; -1, -1
// without items.
void ClampRange(const ListChannel& c, int32_t* first, int32_t* last) {
  if (c.count < 1) {
    *first = *last = -1;
    return;
  }
  *first = ClampInt(*first, 0, c.count - 1);
  *last = std::max(*first, ClampInt(*last, 0, c.count - 1));
}

// Items that are only partly in view count. With 4 visible, a scroll of 2.0 ends at exactly 6.0,
// so the last item is 5; a scroll of 2.5 ends at 6.5 and the last item is 6.
void VisibleRange(const ListChannel& c, int32_t* first, int32_t* last) {
  const float end = c.displayScroll + VisibleCount(c);
  *first = TruncToInt(c.displayScroll);
  *last = TruncToInt(end) - (IsWhole(end) ? 1 : 0);
  ClampRange(c, first, last);
}

// The items lying between the two margin lines, which are counted from the start of the view. With
// margins 1 and 2, a scroll of 2.0 gives items 3 to 4. At 2.5 the first becomes 4, because item 3
// then sits only half a line in, short of the margin.
void MarginRange(const ListChannel& c, int32_t* first, int32_t* last) {
  *first = TruncToInt(static_cast<float>(c.marginTop) + c.displayScroll) + (IsWhole(c.displayScroll) ? 0 : 1);
  *last = TruncToInt(static_cast<float>(c.marginBottom) + c.displayScroll);
  ClampRange(c, first, last);
}

// Finds the smallest move that brings the item to the nearer margin line, or keeps the current
// scroll if it is already between them. With 4 visible, margins 1 and 2 and scroll 0, item 5 gives
// 5 - 2 = 3. Item 0 gives -1, which the clamp turns into 0.
float ScrollForItem(const ListChannel& c, int32_t item) {
  int32_t first = 0, last = 0;
  MarginRange(c, &first, &last);
  float scroll = c.displayScroll;
  if (item < first) {
    scroll = static_cast<float>(item - c.marginTop);
  } else if (item > last) {
    scroll = static_cast<float>(item - c.marginBottom);
  }
  return std::clamp(scroll, 0.0f, MaxScroll(c));
}

// Sets up a move but leaves displayScroll alone; the next UpdateChannel carries it out. An instant
// move, or one on an inactive channel, starts with easeT at 1 and so lands in that update. The
// position is not clamped here, since the end handling in UpdateChannel deals with one outside the
// list.
void ScrollTo(ListChannel& c, float position, bool instant) {
  c.targetScroll = position;
  if (instant || c.order < 0) {
    c.easeStart = position;
    c.easeT = 1.0f;
    c.easeSpeed = 1.0f;
  } else {
    c.easeStart = c.displayScroll;
    c.easeT = 0.0f;
    c.easeSpeed = c.scrollFactor * kScrollEaseSpeed;
  }
  c.state = kListByCall;
}

// The right and bottom edges are outside, so two lists that touch do not share a point. The sums
// are 64-bit so that a large position plus size cannot overflow.
bool PointInRect(const ListChannel& c, int32_t x, int32_t y) {
  return x >= c.x && static_cast<int64_t>(x) < static_cast<int64_t>(c.x) + c.width && y >= c.y &&
         static_cast<int64_t>(y) < static_cast<int64_t>(c.y) + c.height;
}

// Finds the item under the point, then accepts it only within half of hitExtent from the item's
// centre. With items of 32, a hitExtent of 20 and no scroll, a point 44 into the list is item 1, 4
// from its centre at 48, and hits. A point 68 in is item 2, 12 from its centre at 80, and gives
// -1.
int32_t ItemAtPoint(const ListChannel& c, int32_t x, int32_t y) {
  if (c.items == nullptr || c.count < 1 || c.itemSize < 1 || !PointInRect(c, x, y)) return -1;
  const int64_t along = c.direction == 0 ? static_cast<int64_t>(y) - c.y : static_cast<int64_t>(x) - c.x;
  const int64_t offset = along + TruncToInt(static_cast<float>(c.itemSize) * c.displayScroll);
  int32_t first = 0, last = 0;
  VisibleRange(c, &first, &last);
  const int32_t index = static_cast<int32_t>(std::clamp<int64_t>(offset / c.itemSize, first, last));
  const int64_t centre = static_cast<int64_t>(index) * c.itemSize + c.itemSize / 2;
  const int64_t distance = offset > centre ? offset - centre : centre - offset;
  return 2 * distance <= c.hitExtent ? index : -1;
}

// Items' room between the item and the nearer end of the view.
float ItemMargin(const ListChannel& c, int32_t index) {
  // Negative when an end of the view cuts the item: at scroll 2.5, item 2 has a margin of -0.5.
  // With 4 visible, item 4 has 1.5 on both sides.
  const float top = static_cast<float>(index) - c.displayScroll;
  const float bottom = c.displayScroll + VisibleCount(c) - static_cast<float>(index + 1);
  return std::min(top, bottom);
}

// The ease-out curve: 2 S(0.5 + t / 2) - 1 with S(u) = 3u^2 - 2u^3.
float EaseOut(float t) {
  // u runs from 0.5 to 1, the slowing half of the S curve, so a move starts at its fastest. The
  // result is 0 at t = 0, 0.6875 at t = 0.5 and 1 at t = 1.
  const float u = 0.5f + t / 2.0f;
  return 2.0f * (3.0f * u * u - 2.0f * u * u * u) - 1.0f;
}

// Directions use the repeat test so that a held key keeps the cursor moving. Enter and Back use
// the trigger test, so holding Enter does not decide again and again.
uint32_t ReadKeys() {
  uint32_t keys = 0;
  for (const KeyAction& k : kKeyActions) {
    if (k.trigger ? IsActionTrigger(k.action, 0) : IsActionRepeat(k.action, 0)) keys |= k.bit;
  }
  return keys;
}

}  // namespace

// The panels pointer is kept, not copied, and read on each touch update, so the object must
// outlive the controller. Null is allowed and means no touch input.
ListController::ListController(const TouchPanelEmu* panels)
    : channels{}, activeOrder{}, activeCount(0), touchLocked(0), tracker{}, panels_(panels) {
  ResetListController();
}

// Gives null for a closed channel as well as for a number out of range. The methods that take a
// channel rely on it, so a stale number is ignored or gets a neutral result.
ListChannel* ListController::Open(int32_t channel) {
  if (channel < 0 || channel >= kListChannels || channels[channel].id < 0) return nullptr;
  return &channels[channel];
}

const ListChannel* ListController::Open(int32_t channel) const {
  if (channel < 0 || channel >= kListChannels || channels[channel].id < 0) return nullptr;
  return &channels[channel];
}

// Puts the channel in its closed state. With free_items false the item pointer survives, and the
// next reset with true frees it.
void ListController::ResetListScroll(ListChannel* c, bool free_items) {
  ListItem* items = c->items;
  if (free_items) {
    MemFree(items);
    items = nullptr;
  }
  *c = ListChannel{};
  // The whole record was just overwritten, so without this line a kept item array would be lost
  // and could not be freed.
  c->items = items;
  c->id = -1;
  c->order = -1;
  c->pendingOrder = -1;
  c->itemSize = kDefaultItemSize;
  c->x = kDefaultRect[0];
  c->y = kDefaultRect[1];
  c->width = kDefaultRect[2];
  c->height = kDefaultRect[3];
  // A negative margin means not chosen yet; ActivateList replaces it with a default that suits the
  // view.
  c->marginTop = c->marginBottom = -1;
  c->bounce = 1;
  c->touchOn = c->keysOn = 1;
  c->pressedItem = c->hoverItem = -1;
  c->friction = c->scrollFactor = 1.0f;
}

// Closes every channel at once, without events. Item arrays are not freed here; OpenListChannel
// frees them when it takes the slot again.
void ListController::ResetListController() {
  for (ListChannel& c : channels) ResetListScroll(&c, false);
  std::fill(std::begin(activeOrder), std::end(activeOrder), nullptr);
  activeCount = 0;
  touchLocked = 0;
  tracker = ListTouchTracker{};
  tracker.lastKind = kTouchNoReport;
}

// Takes the lowest closed slot, or returns -1 when none is left. The new channel is open but
// inactive, so it has no place in the order until ActivateList.
int32_t ListController::OpenListChannel() {
  for (int32_t i = 0; i < kListChannels; ++i) {
    if (channels[i].id >= 0) continue;
    ResetListScroll(&channels[i], true);
    channels[i].id = i;
    return i;
  }
  return -1;
}

bool ListController::CloseListChannel(int32_t channel) {
  bool closed = false;
  for (int32_t i = 0; i < kListChannels; ++i) {
    if ((channel != -1 && channel != i) || Open(i) == nullptr) continue;
    // Must come before the reset, which sets order to -1 directly. The places behind this channel
    // would then keep a gap, and activeOrder would still hold the closed channel.
    DeactivateList(i);
    ResetListScroll(&channels[i], true);
    closed = true;
  }
  return closed;
}

// Does nothing for a channel that is already active. The new place is the one SetListOrder stored
// while the channel was inactive, or the front if none was stored.
void ListController::ActivateList(int32_t channel, int32_t cursor_shown) {
  ListChannel* c = Open(channel);
  if (c == nullptr || c->order >= 0) return;
  InsertListOrder(channel, std::max(0, c->pendingOrder));

  const float visible = VisibleCount(*c);
  // Margins are line numbers from 0, so less = 1 gives the last full line. A view of 4.0 lines
  // gets margins 1 and 2 by default. A view of 1.5 lines gets top 1 and bottom 0, which cross, so
  // the last check makes both 0.
  const auto lines = [visible](float less) { return TruncToInt(visible - less); };
  if (c->marginTop < 0) c->marginTop = 1;
  if (static_cast<float>(c->marginTop) >= visible) c->marginTop = lines(1.0f);
  if (c->marginBottom < 0) c->marginBottom = visible < 3.0f ? lines(1.0f) : lines(2.0f);
  if (static_cast<float>(c->marginBottom) >= visible) c->marginBottom = lines(1.0f);
  if (c->marginTop > c->marginBottom) {
    c->marginTop = 0;
    c->marginBottom = lines(1.0f);
  }

  const float scroll = ScrollForItem(*c, c->cursor);
  // Starting, target and shown scroll are made equal so that the list appears in place instead of
  // sliding there.
  c->displayScroll = c->targetScroll = c->easeStart = scroll;
  c->easeT = 1.0f;
  c->cursorActive = cursor_shown != 0 ? 1 : 0;
  SendEvent(*c, c->cursorActive != 0 ? kListCursorShown : kListCursorHidden, c->cursor);
}

// A channel of -1 deactivates every active list. The lists stay open and keep their items and
// cursor.
void ListController::DeactivateList(int32_t channel) {
  for (int32_t i = 0; i < kListChannels; ++i) {
    if ((channel != -1 && channel != i) || Open(i) == nullptr || channels[i].order < 0) continue;
    RemoveListSlot(i);
  }
  SortListSlots();
}

// Deactivates and activates again, so that margins and scroll are worked out anew from the current
// size and items. ActivateList puts the channel at its pending place, so the old place has to be
// restored afterwards. The cursor shown or hidden event is sent again.
void ListController::RefreshList(int32_t channel) {
  ListChannel* c = Open(channel);
  if (c == nullptr || c->order < 0) return;
  const int32_t place = c->order;
  DeactivateList(channel);
  ActivateList(channel, c->cursorActive);
  SetListOrder(channel, place);
  c->state = kListByCall;
}

// Returns the earlier place. For an inactive channel the place is only stored and takes effect in
// ActivateList. For an active one, moving C to 0 in the order A, B, C gives C, A, B.
int32_t ListController::SetListOrder(int32_t channel, int32_t place) {
  ListChannel* c = Open(channel);
  if (c == nullptr) return -1;
  if (c->order < 0) {
    const int32_t old = c->pendingOrder;
    c->pendingOrder = place;
    return old;
  }
  const int32_t old = c->order;
  if (place != old) {
    RemoveListSlot(channel);
    InsertListOrder(channel, place);
  }
  return old;
}

void ListController::InsertListOrder(int32_t channel, int32_t place) {
  ListChannel* c = Open(channel);
  if (c == nullptr) return;
  int32_t others = 0;
  for (const ListChannel& o : channels) {
    if (&o != c && o.id >= 0 && o.order >= 0) ++others;
  }
  // Limiting the place to the number of other active lists keeps the places at 0, 1, 2 and so on
  // without gaps. A very large place thus simply means the back.
  place = ClampInt(place, 0, others);
  for (ListChannel& o : channels) {
    if (&o != c && o.id >= 0 && o.order >= place) ++o.order;
  }
  c->order = place;
  SortListSlots();
}

// Closes the gap in the places but leaves activeOrder out of date. The caller must follow with
// SortListSlots, directly or through InsertListOrder.
void ListController::RemoveListSlot(int32_t channel) {
  ListChannel* c = Open(channel);
  if (c == nullptr || c->order < 0) return;
  const int32_t place = c->order;
  c->order = -1;
  for (ListChannel& o : channels) {
    if (o.id >= 0 && o.order > place) --o.order;
  }
}

// Rebuilds activeOrder from the order fields, which are the real record of the places. Call it
// after any change to them.
void ListController::SortListSlots() {
  activeCount = 0;
  for (ListChannel& c : channels) {
    if (c.id >= 0 && c.order >= 0) activeOrder[activeCount++] = &c;
  }
  std::stable_sort(activeOrder, activeOrder + activeCount,
                   [](const ListChannel* a, const ListChannel* b) { return a->order < b->order; });
  std::fill(activeOrder + activeCount, std::end(activeOrder), nullptr);
}

// The channel keeps its own copy, so the caller's array may go afterwards. The old copy is freed
// first, so items must not point into it. A null array, a count out of range or a failed
// allocation leaves an empty list. The cursor index is kept, and an active list is refreshed.
void ListController::SetListItems(int32_t channel, const ListItem* items, int32_t count, int32_t item_size,
                                  int32_t hit_extent) {
  ListChannel* c = Open(channel);
  if (c == nullptr) return;
  MemFree(c->items);
  c->items = nullptr;
  c->count = 0;
  if (items != nullptr && count > 0 && count <= kMaxItems) {
    // The count is at most kMaxItems here, so the size stays within 1000000000 bytes and fits 32
    // bits.
    const uint32_t bytes = static_cast<uint32_t>(count) * sizeof(ListItem);
    c->items = static_cast<ListItem*>(MemAlloc(bytes, "ListItems"));
    if (c->items != nullptr) {
      std::memcpy(c->items, items, bytes);
      c->count = count;
    }
  }
  c->itemSize = item_size > 0 ? item_size : 1;
  c->hitExtent = hit_extent;
  if (c->order >= 0) RefreshList(channel);
}

// Mode 1 takes value as an index and clamps it, giving 0 for an empty list. Mode 0 looks for the
// item with that id nearest to the cursor; if the id is at 2 and 8 and the cursor at 5, the tie
// goes forward to 8. An id that is not found leaves the cursor where it is. The cursor becomes
// shown in any case.
int32_t ListController::SetListCursor(int32_t channel, int32_t value, int32_t mode) {
  ListChannel* c = Open(channel);
  if (c == nullptr) return -1;
  const int32_t old = c->cursor;
  const uint8_t was_shown = c->cursorActive;
  if (mode == 1) {
    c->cursor = std::max(0, std::min(value, c->count - 1));
  } else if (mode == 0 && c->items != nullptr) {
    int32_t forward = -1;
    for (int32_t d = 0; d < c->count && c->cursor + d < c->count; ++d) {
      if (c->cursor + d >= 0 && c->items[c->cursor + d].id == value) {
        forward = d;
        break;
      }
    }
    int32_t backward = -1;
    for (int32_t d = 1; d <= c->count && c->cursor - d >= 0; ++d) {
      if (c->cursor - d < c->count && c->items[c->cursor - d].id == value) {
        backward = d;
        break;
      }
    }
    if (backward >= 0 && (forward < 0 || backward < forward)) {
      c->cursor -= backward;
    } else if (forward >= 0) {
      c->cursor += forward;
    }
  }
  c->cursorActive = 1;
  if (c->cursor != old) c->velocity = 0.0f;
  const float scroll = ScrollForItem(*c, c->cursor);
  // Compares with the target, not the shown scroll, so a move already heading there is not
  // restarted.
  if (scroll != c->targetScroll) ScrollTo(*c, scroll, false);
  if (was_shown == 0) SendEvent(*c, kListCursorShown, c->cursor);
  if (c->cursor != old) {
    ListEvent e = MakeEvent(*c, kListCursorMoved, c->cursor);
    // Overrides the cause MakeEvent took from the channel's state, which may still name a key or
    // touch from the last update.
    e.extra = kListByCall;
    if (c->onEvent != nullptr) c->onEvent(e);
  }
  return c->cursor;
}

void ListController::ScrollListTo(int32_t channel, float position, bool instant) {
  if (ListChannel* c = Open(channel)) ScrollTo(*c, position, instant);
}

void ListController::SetListPosition(int32_t channel, int32_t x, int32_t y) {
  if (ListChannel* c = Open(channel)) {
    c->x = x;
    c->y = y;
  }
}

// Margins and scroll are not fitted to the new size here; RefreshList does that for an active
// list.
void ListController::SetListSize(int32_t channel, int32_t width, int32_t height) {
  if (ListChannel* c = Open(channel)) {
    c->width = width;
    c->height = height;
    c->state = kListByCall;
  }
}

void ListController::SetListMargins(int32_t channel, int32_t top, int32_t bottom) {
  if (ListChannel* c = Open(channel)) {
    c->marginTop = top;
    c->marginBottom = bottom;
    c->state = kListByCall;
  }
}

// 1 lets the list run past its ends and ease back, 0 stops it dead at them. Other values are
// ignored.
void ListController::SetListChannelMode(int32_t channel, uint32_t bounce) {
  ListChannel* c = Open(channel);
  if (c != nullptr && bounce <= 1) c->bounce = bounce;
}

void ListController::SetListFriction(int32_t channel, float friction) {
  if (ListChannel* c = Open(channel)) c->friction = std::max(0.0f, friction);
}

float ListController::SetListScrollFactor(int32_t channel, float factor) {
  ListChannel* c = Open(channel);
  return c != nullptr ? std::exchange(c->scrollFactor, factor) : 0.0f;
}

uint8_t ListController::SetListChannelFlag(int32_t channel, uint8_t no_wrap) {
  ListChannel* c = Open(channel);
  return c != nullptr ? std::exchange(c->noWrap, no_wrap) : 0;
}

void ListController::SetListChannelBytePair(int32_t channel, uint8_t touch_on, uint8_t rear_panel) {
  if (ListChannel* c = Open(channel)) {
    c->touchOn = touch_on;
    c->rearPanel = rear_panel;
  }
}

// KeyStep ignores keys while owner is null or both flags are 0. The two unnamed arguments have no
// effect.
void ListController::SetListInput(int32_t channel, uint8_t keys_on, uint8_t stick_on, uint32_t, uint32_t,
                                  const void* owner) {
  if (ListChannel* c = Open(channel)) {
    c->keysOn = keys_on;
    c->stickOn = stick_on;
    c->inputOwner = owner;
  }
}

void ListController::SetListDrawCallback(int32_t channel, ListDrawItemFn item, ListDrawFn begin, ListDrawFn end) {
  if (ListChannel* c = Open(channel)) {
    c->drawItem = item;
    c->drawBegin = begin;
    c->drawEnd = end;
  }
}

void ListController::SetListEventCallback(int32_t channel, ListEventFn callback) {
  if (ListChannel* c = Open(channel)) c->onEvent = callback;
}

void ListController::SetListState(int32_t channel, uint32_t state) {
  if (ListChannel* c = Open(channel)) c->state = state;
}

float ListController::GetListScroll(int32_t channel) const {
  const ListChannel* c = Open(channel);
  return c != nullptr ? c->displayScroll : 0.0f;
}

float ListController::GetListVisibleCount(int32_t channel) const {
  const ListChannel* c = Open(channel);
  return c != nullptr ? VisibleCount(*c) : 0.0f;
}

// Both stay -1 for a closed channel, the same answer as for a list without items.
void ListController::GetListVisibleRange(int32_t channel, int32_t* first, int32_t* last) const {
  *first = *last = -1;
  if (const ListChannel* c = Open(channel)) VisibleRange(*c, first, last);
}

void ListController::GetListMarginRange(int32_t channel, int32_t* first, int32_t* last) const {
  *first = *last = -1;
  if (const ListChannel* c = Open(channel)) MarginRange(*c, first, last);
}

bool ListController::GetListScrollInfo(int32_t channel, ListEvent* out) const {
  const ListChannel* c = Open(channel);
  if (c == nullptr) return false;
  *out = MakeEvent(*c, kListScrolled, c->cursor);
  return true;
}

float ListController::GetListScrollForItem(int32_t channel, int32_t item) const {
  const ListChannel* c = Open(channel);
  return c != nullptr ? ScrollForItem(*c, item) : 0.0f;
}

// With topmost_only, the first active list from the front that holds the point decides, so a
// covered list gets false. An inactive list also gets false, since only activeOrder is searched.
bool ListController::IsPointInList(int32_t channel, int32_t x, int32_t y, bool topmost_only) const {
  const ListChannel* c = Open(channel);
  if (c == nullptr || !PointInRect(*c, x, y)) return false;
  if (!topmost_only) return true;
  for (int32_t i = 0; i < activeCount; ++i) {
    if (PointInRect(*activeOrder[i], x, y)) return activeOrder[i] == c;
  }
  return false;
}

int32_t ListController::GetListItemAtPoint(int32_t channel, int32_t x, int32_t y) const {
  const ListChannel* c = Open(channel);
  return c != nullptr ? ItemAtPoint(*c, x, y) : -1;
}

void ListController::DrawList(int32_t channel) const {
  if (channel != -1) {
    if (const ListChannel* c = Open(channel)) DrawChannel(*c);
    return;
  }
  // A callback may close or reorder channels; draw the order as it stood.
  const ListChannel* order[kListChannels];
  const int32_t n = activeCount;
  std::copy(activeOrder, activeOrder + n, order);
  // Back to front, so that the list at place 0 is drawn last and ends up on top.
  for (int32_t i = n - 1; i >= 0; --i) {
    // Skips a list that an earlier callback closed. The pointer itself stays valid because
    // channels live in a fixed array.
    if (order[i]->id >= 0) DrawChannel(*order[i]);
  }
}

void ListController::DrawChannel(const ListChannel& c) const {
  const ListDrawRecord list{c.id, c.x, c.y, c.width, c.height, c.order};
  if (c.drawBegin != nullptr) c.drawBegin(list);
  int32_t first = 0, last = 0;
  VisibleRange(c, &first, &last);
  // The test on i >= 0 ends the loop at once for an empty list, whose range is -1, -1. The count
  // and callback are read again on each pass, since a callback may change them.
  for (int32_t i = first; i >= 0 && i <= last && c.drawItem != nullptr && i < c.count; ++i) {
    // At scroll 2.5 with items of 32, item 2 starts at -16, partly before the list's edge, and
    // item 3 at 16. The callback must cut off what lies outside the rectangle itself if it needs
    // to.
    const int32_t along = TruncToInt((static_cast<float>(i) - c.displayScroll) * static_cast<float>(c.itemSize));
    ListItemDrawRecord item{};
    item.item = &c.items[i];
    item.x = c.direction == 0 ? c.x : c.x + along;
    item.y = c.direction == 0 ? c.y + along : c.y;
    item.itemSize = c.itemSize;
    item.margin = ItemMargin(c, i);
    item.pressed = i == c.pressedItem ? 1 : 0;
    item.selected = c.cursorActive != 0 && i == c.cursor ? 1 : 0;
    item.hovered = i == c.hoverItem ? 1 : 0;
    c.drawItem(list, item);
  }
  if (c.drawEnd != nullptr) c.drawEnd(list);
}

// Returns the former value. While the lock is on, TrackListTouch counts no touches, which also
// ends a drag in progress.
uint8_t ListController::SetListTouchLock(uint8_t on) { return std::exchange(touchLocked, on); }

// The item pointer leads into the channel's own array, so it is good only until the items are
// replaced or the channel closes. An index past the end wraps round: 12 of 5 items gives item 2.
ListEvent ListController::MakeEvent(const ListChannel& c, int32_t kind, int32_t index) const {
  ListEvent e{};
  e.id = c.id;
  e.kind = kind;
  // No item without items: a list emptied or never filled sends null.
  e.item = c.items != nullptr && c.count > 0 && index >= 0 ? &c.items[index % c.count] : nullptr;
  e.displayScroll = c.displayScroll;
  e.previousScroll = c.previousScroll;
  e.margin = ItemMargin(c, index);
  e.extra = kind == kListCursorMoved ? static_cast<int32_t>(c.state != 0 ? c.state : kListByCall) : 0;
  return e;
}

void ListController::SendEvent(const ListChannel& c, int32_t kind, int32_t index) const {
  if (c.onEvent != nullptr) c.onEvent(MakeEvent(c, kind, index));
}

void ListController::TrackListTouch() {
  ListTouchTracker& t = tracker;
  int32_t front = 0;
  TouchReport report{};
  if (touchLocked == 0 && panels_ != nullptr) {
    TouchReport r;
    for (int32_t i = 0; panels_->GetTouchReport(i, &r); ++i) {
      if (r.panel != 0) continue;
      if (front++ == 0) report = r;
    }
  }
  // Keeps the highest number of fingers since the panel was last empty. Counts of 1, 2, 1 give 1,
  // 2, 2, so lifting the second finger does not turn the rest of the gesture back into a drag.
  t.frontTouches = front > 0 ? std::max(t.frontTouches, front) : 0;
  t.singleTouch = t.frontTouches == 1 ? 1 : 0;

  InputHost& host = GetInputHost();
  const int32_t rw = host.GetScreenWidth(), rh = host.GetScreenHeight();
  if (rw > 0 && rh > 0) {
    // One scale for both axes keeps the screen's shape: 1280 by 800 becomes 480 by 300, and 1920
    // by 1080 becomes 480 by 270.
    const float s = static_cast<float>(rw) / kVirtualWidth;
    t.screenWidth = RoundToInt(static_cast<float>(rw) / s);
    t.screenHeight = RoundToInt(static_cast<float>(rh) / s);
  } else {
    t.screenWidth = static_cast<int32_t>(kVirtualWidth);
    t.screenHeight = kVirtualHeight;
  }
  t.tapThreshold = static_cast<float>(2 * t.screenWidth / 110);

  // With no finger or more than one, the travelled distance and the history are cleared, so the
  // next touch starts from zero.
  if (t.singleTouch == 0) {
    t.dx = t.dy = 0.0f;
    t.movedX = t.movedY = 0.0f;
    std::fill(std::begin(t.historyX), std::end(t.historyX), 0.0f);
    std::fill(std::begin(t.historyY), std::end(t.historyY), 0.0f);
    t.historyIndex = 0;
    t.meanX = t.meanY = 0.0f;
    return;
  }
  if (front == 0) return;

  // panels_ cannot be null here, because a touch was counted above.
  const TouchPanel& p = panels_->panels[0];
  t.lastKind = report.kind;
  t.startX = ScaleToIntRange(0, t.screenWidth, p.outX1, p.outX2, report.startX);
  t.startY = ScaleToIntRange(0, t.screenHeight, p.outY1, p.outY2, report.startY);
  t.x = ScaleToIntRange(0, t.screenWidth, p.outX1, p.outX2, report.x);
  t.y = ScaleToIntRange(0, t.screenHeight, p.outY1, p.outY2, report.y);
  // The scaling gives whole numbers, so it goes to ten times the screen size and back to keep
  // tenths of a unit. Slow drags would otherwise be lost to rounding.
  t.dx = static_cast<float>(ScaleToIntRange(0, 10 * t.screenWidth, 0.0f, p.outX2 - p.outX1, report.dx)) / 10.0f;
  t.dy = static_cast<float>(ScaleToIntRange(0, 10 * t.screenHeight, 0.0f, p.outY2 - p.outY1, report.dy)) / 10.0f;
  t.movedX += std::fabs(t.dx);
  t.movedY += std::fabs(t.dy);
  t.historyX[t.historyIndex] = t.dx;
  t.historyY[t.historyIndex] = t.dy;
  t.historyIndex = (t.historyIndex + 1) % 4;
  // Divides by four even when fewer moves have been stored, so a very short swipe gives a gentler
  // throw.
  t.meanX = (t.historyX[0] + t.historyX[1] + t.historyX[2] + t.historyX[3]) / 4.0f;
  t.meanY = (t.historyY[0] + t.historyY[1] + t.historyY[2] + t.historyY[3]) / 4.0f;
}

// For a single channel the tracker is not read again, so its touch step works with the state of
// the last full update.
void ListController::UpdateLists(int32_t channel) {
  if (channel != -1) {
    if (ListChannel* c = Open(channel)) UpdateChannel(*c);
    return;
  }
  TrackListTouch();
  for (ListChannel& c : channels) {
    if (c.id >= 0) UpdateChannel(c);
  }
}

void ListController::TouchStep(ListChannel& c) {
  const ListTouchTracker& t = tracker;
  if (t.singleTouch == 0) {
    c.dragging = 0;
    return;
  }
  if (c.touchOn == 0) return;
  const bool top = c.order == 0;
  const float along = c.direction == 0 ? t.dy : t.dx;
  const float max_scroll = MaxScroll(c);
  // Resting exactly on an end counts too, and a list too short to scroll is at its end all the
  // time.
  const bool at_bound = c.targetScroll <= 0.0f || c.targetScroll >= max_scroll;
  switch (t.lastKind) {
    case kTouchBegan: {
      // Only the frontmost list under the starting point accepts the touch, so lists that overlap
      // do not both react.
      if (!IsPointInList(c.id, t.startX, t.startY, true)) break;
      if (!top) SetListOrder(c.id, 0);
      const int32_t item = ItemAtPoint(c, t.startX, t.startY);
      c.pressedItem = c.hoverItem = item;
      SendEvent(c, kListPressed, item);
      c.velocity = 0.0f;
      c.cursorActive = 0;
      c.dragging = 1;
      if (item >= 0) {
        c.cursor = item;
        // Stops UpdateChannel from pulling the touched item's cursor between the margin lines. The
        // next key that acts on the list clears it.
        c.touchHold = 1;
      }
      break;
    }
    case kTouchMoved:
      if (c.dragging != 0 && top) {
        const float step = along / static_cast<float>(c.itemSize);
        // Past an end the list follows the finger at half speed.
        c.targetScroll -= at_bound ? step / 2.0f : step;
      }
      break;
    // Ends the drag without a throw and without deciding an item.
    case kTouchCaptured:
      if (top) {
        c.velocity = 0.0f;
        c.dragging = 0;
      }
      break;
    case kTouchEnded:
      if (c.dragging != 0 && top) {
        const float mean = c.direction == 0 ? t.meanY : t.meanX;
        // The sign flips because the content follows the finger: a mean move of -8 with items of
        // 32 gives 0.25 items per tick forward. At an end there is no throw, which leaves
        // UpdateChannel free to ease the list back.
        c.velocity = at_bound ? 0.0f : -mean / static_cast<float>(c.itemSize);
        c.dragging = 0;
        // TrackFinger sets pressedItem to -1 once the finger has gone too far, so only a tap
        // decides and a drag does not.
        if (c.pressedItem >= 0) {
          c.cursor = c.pressedItem;
          SendEvent(c, kListDecided, c.pressedItem);
        }
      }
      break;
    default:
      break;
  }
  if (c.dragging != 0) c.state = kListByTouch;
}

// Returns true if a key acted on the list. Only the front list listens, and not while a finger is
// on the front panel. An empty list has its cursor hidden even without input.
bool ListController::KeyStep(ListChannel& c, uint32_t keys) {
  if (c.count < 1) c.cursorActive = 0;
  if (tracker.frontTouches != 0 || c.count < 1 || c.order != 0 || c.inputOwner == nullptr ||
      (c.keysOn == 0 && c.stickOn == 0)) {
    return false;
  }
  const bool vertical = c.direction == 0;
  const uint32_t prev = vertical ? kKeyUp : kKeyLeft;
  const uint32_t next = vertical ? kKeyDown : kKeyRight;
  // Keys across the scroll direction turn pages: left and right in a vertical list, up and down in
  // a horizontal one.
  const uint32_t page_back = vertical ? kKeyLeft : kKeyUp;
  const uint32_t page_forward = vertical ? kKeyRight : kKeyDown;

  if ((keys & (prev | next | page_back | page_forward)) != 0) {
    c.velocity = 0.0f;
    c.touchHold = 0;
    if (c.cursorActive == 0) {
      c.cursorActive = 1;  // the first press only shows the cursor
    } else {
      const int32_t last = c.count - 1;
      // One line less than the view, so that a line stays in sight as a guide: 4 visible lines
      // move by 3.
      const int32_t page = TruncToInt(VisibleAtLeastOne(c)) - 1;
      int32_t margin_first = 0, margin_last = 0;
      MarginRange(c, &margin_first, &margin_last);
      int32_t cursor = c.cursor;
      int32_t wrap_to = -1;
      if ((keys & prev) != 0) {
        if (cursor > 0) --cursor; else wrap_to = last;
      } else if ((keys & next) != 0) {
        if (cursor < last) ++cursor; else wrap_to = 0;
      } else if ((keys & page_back) != 0) {
        if (cursor > margin_first) cursor = margin_first;
        else if (cursor > 0) cursor = std::max(0, cursor - page);
        else wrap_to = last;
      } else {
        // The first press goes to the margin line and the next ones by a page. With 4 visible,
        // margins 1 and 2 and scroll 4, a cursor at 5 goes to 6, then to 9. Paging back works the
        // same way from the other line.
        if (cursor < margin_last) cursor = margin_last;
        else if (cursor < last) cursor = std::min(last, cursor + page);
        else wrap_to = 0;
      }
      const bool wrapped = wrap_to >= 0 && c.noWrap == 0;
      if (wrapped) cursor = wrap_to;
      c.cursor = cursor;
      const float scroll = ScrollForItem(c, cursor);
      // A wrap jumps at once instead of easing through the whole list. With noWrap set the cursor
      // stays on the end item, yet the press still counts as handled.
      if (scroll != c.targetScroll) ScrollTo(c, scroll, wrapped);
    }
  } else if ((keys & kKeyBack) != 0) {
    c.velocity = 0.0f;
    c.cursorActive = 1;
    c.touchHold = 0;
  } else if ((keys & kKeyEnter) != 0) {
    c.velocity = 0.0f;
    c.touchHold = 0;
    // As with the directions, the first Enter only shows a hidden cursor, so an item the player
    // cannot see marked is not chosen.
    if (c.cursorActive != 0) {
      SendEvent(c, kListDecided, c.cursor);
    } else {
      c.cursorActive = 1;
    }
  } else {
    return false;
  }
  c.state = kListByKey;
  return true;
}

// Works out the pressed and hovered items afresh in each update, so both are -1 unless a drag is
// going on. The pressed item also needs the total travel to stay within the tap limit.
void ListController::TrackFinger(ListChannel& c) {
  ListTouchTracker& t = tracker;
  c.pressedItem = c.hoverItem = -1;
  if (c.dragging == 0 || c.order != 0 || (t.lastKind != kTouchMoved && t.lastKind != kTouchEnded)) return;
  c.hoverItem = ItemAtPoint(c, t.x, t.y);
  if (t.movedX + t.movedY <= t.tapThreshold) c.pressedItem = c.hoverItem;
  if (!PointInRect(c, t.x, t.y)) {
    // Leaving the list ends the chance of a tap for this touch.
    c.pressedItem = -1;
    // With a limit of 8 the two add up to 16, so returning to the list does not bring the tap
    // back. They are cleared when the touch is over.
    t.movedX = t.movedY = t.tapThreshold;
  }
}

void ListController::UpdateChannel(ListChannel& c) {
  // The values at the start are kept so that the events at the end report the net change of the
  // update, after all steps have had their say.
  const int32_t was_cursor = c.cursor;
  const uint8_t was_shown = c.cursorActive;
  const int32_t was_pressed = c.pressedItem;
  const float max_scroll = MaxScroll(c);
  c.previousScroll = c.displayScroll;

  const uint32_t keys = ReadKeys();
  TouchStep(c);
  const bool key_acted = KeyStep(c, keys);

  // Inertia.
  if (std::fabs(c.velocity) > kRestSpeed) {
    c.targetScroll += c.velocity;
    // Takes off 0.4 times the friction: at friction 1 a speed of 0.5 becomes 0.3, then 0.18. Above
    // 2.5 the result would change sign, so the next line makes it 0 instead of letting the list
    // run backwards.
    const float slowed = c.velocity - c.velocity * 0.1f * c.friction * 4.0f;
    c.velocity = (slowed > 0.0f) == (c.velocity > 0.0f) ? slowed : 0.0f;
  } else {
    c.velocity = 0.0f;
  }

  // Easing.
  c.easeT = std::max(0.0f, c.easeT) + kEaseRate * c.easeSpeed;
  if (c.easeT < 1.0f) {
    c.displayScroll = c.easeStart + (c.targetScroll - c.easeStart) * EaseOut(c.easeT);
  } else {
    c.displayScroll = c.easeStart = c.targetScroll;
    c.easeT = 1.0f;
  }

  // The ends.
  if (c.bounce == 1) {
    if (c.dragging == 0 && (c.targetScroll < 0.0f || c.targetScroll > max_scroll)) {
      const float over = c.targetScroll < 0.0f ? -c.displayScroll : c.displayScroll - max_scroll;
      const float before = c.velocity;
      // The brake grows with the distance past the end. With 4 visible, 0.2 items over takes off
      // 0.1 + 0.4 = half the speed; from 1.2 items the factor reaches 1 and the list stops.
      c.velocity -= std::min(1.0f, 2.0f * over / VisibleAtLeastOne(c) + 0.4f) * c.velocity;
      if (c.velocity == 0.0f || (c.velocity > 0.0f) != (before > 0.0f)) {
        // Stopped: ease back to the end it went past.
        c.velocity = 0.0f;
        c.targetScroll = c.displayScroll < 0.0f ? 0.0f : max_scroll;
        c.easeT = 0.0f;
        c.easeStart = c.displayScroll;
        // At friction 1 the way back takes two updates. The floor of 0.5 keeps a list with little
        // or no friction from hanging past its end: easeT then grows by 0.4 and arrives in three.
        c.easeSpeed = std::max(0.5f, std::sqrt(c.friction)) * kScrollEaseSpeed;
      }
    }
  } else if (c.displayScroll < 0.0f || c.displayScroll > max_scroll) {
    c.displayScroll = c.targetScroll = c.displayScroll < 0.0f ? 0.0f : max_scroll;
    c.velocity = 0.0f;
  }

  TrackFinger(c);

  // Keep the cursor between the margin lines once the view has settled.
  if (c.touchHold == 0 && c.easeT >= 1.0f && c.count > 0) {
    int32_t first = 0, last = 0, margin_first = 0, margin_last = 0;
    VisibleRange(c, &first, &last);
    MarginRange(c, &margin_first, &margin_last);
    // At the start or end of the list the margin gives way, or the first and last items could not
    // be reached. With 10 items, 4 visible and margins 1 and 2, scroll 0 allows items 0 to 2 and
    // scroll 6 allows 7 to 9.
    const int32_t low = first == 0 ? 0 : margin_first;
    const int32_t high = last == c.count - 1 ? c.count - 1 : margin_last;
    if (c.cursor < low) c.cursor = low;
    if (c.cursor > high) c.cursor = high;
  }

  // A running ease does not count as motion here. The key state therefore lasts only for the
  // update in which a key acted.
  if (c.velocity == 0.0f && c.dragging == 0) c.state = key_acted && c.state == kListByKey ? kListByKey : kListAtRest;

  // Events go out last, when the channel's fields are final for this update, so a callback that
  // queries the list sees the new state.
  if (c.cursorActive != was_shown) SendEvent(c, c.cursorActive != 0 ? kListCursorShown : kListCursorHidden, c.cursor);
  if (c.cursor != was_cursor && c.cursor >= 0 && c.cursor < c.count) SendEvent(c, kListCursorMoved, c.cursor);
  if (c.displayScroll != c.previousScroll && c.count > 0) SendEvent(c, kListScrolled, c.cursor);
  // Sent with the earlier item, since pressedItem is already -1. It comes both when a tap ends,
  // after the decided event, and when the finger moves too far.
  if (was_pressed >= 0 && c.pressedItem == -1) SendEvent(c, kListLetGo, was_pressed);
}
