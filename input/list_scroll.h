// The list-scroll controller: up to four scrolling menu lists at once. Each
// list (a channel) keeps its items, a cursor and a scroll position in items
// (2.5: the view starts half-way into item 2). The cursor moves with the
// direction actions and stays between two margin lines of the view; a touch
// drag scrolls the list, a flick keeps it going with inertia, the scroll
// eases towards its target and bounces back from the ends. The controller
// draws nothing: the owning menu gets draw and event callbacks.
//
// Positions are in units of the 480-wide virtual screen. The controller
// lives in the touch-panel emulation, whose update runs UpdateLists (-1)
// once per tick. Every call on a channel outside 0..3 or on a free channel
// does nothing and returns its neutral value (0, -1, false or 0.0).
#pragma once

#include <cstdint>

struct TouchPanelEmu;

constexpr int32_t kListChannels = 4;

// One list entry: the id that SetListCursor looks for and a word that
// belongs to the owner.
struct ListItem {
  int32_t id;
  uintptr_t value;
};

enum ListEventKind : int32_t {
  kListDecided = 0,       // Enter on the cursor item, or a tap released on an item
  kListCursorMoved = 1,
  kListScrolled = 2,      // the shown scroll position moved
  kListPressed = 3,       // a touch began on an item
  kListLetGo = 4,         // the pressed item was let go without a decision
  kListCursorShown = 5,
  kListCursorHidden = 6,
};

// What moved the list last.
enum ListState : uint32_t { kListAtRest = 0, kListByTouch = 1, kListByCall = 4, kListByKey = 8 };

struct ListEvent {
  int32_t id;    // channel
  int32_t kind;  // ListEventKind
  const ListItem* item;  // null for none
  float displayScroll;
  float previousScroll;
  // Items' room between the item and the nearer end of the view; negative
  // while the item is partly outside.
  float margin;
  int32_t extra;  // cursor moves: the channel's state, 4 when at rest; else 0
};

struct ListDrawRecord {
  int32_t id, x, y, width, height, order;
};

struct ListItemDrawRecord {
  const ListItem* item;
  int32_t x, y;  // screen units
  int32_t itemSize;
  float margin;  // as in ListEvent
  uint8_t pressed, selected, hovered;
};

using ListDrawItemFn = void (*)(const ListDrawRecord& list, const ListItemDrawRecord& item);
using ListDrawFn = void (*)(const ListDrawRecord& list);
using ListEventFn = void (*)(const ListEvent& event);

struct ListChannel {
  int32_t id;            // the channel number while open, -1 while free
  int32_t order;         // place in the active order (0 top), -1 while not active
  int32_t pendingOrder;  // the place to take when activated; below 0 means 0
  uint32_t state;        // ListState
  ListItem* items;       // engine arena block
  int32_t count;
  int32_t itemSize;      // pixels per item along the scroll direction
  int32_t hitExtent;     // length of the touch-sensitive middle of an item
  int32_t x, y, width, height;
  uint32_t direction;    // 0 vertical, 1 horizontal
  int32_t marginTop, marginBottom;  // lines of the view the cursor stays between; -1 automatic
  uint32_t bounce;       // 1: bounce back from the ends, 0: stop hard
  float displayScroll, previousScroll, easeStart, targetScroll;
  float easeT, easeSpeed;
  float velocity;        // items per tick
  int32_t cursor;
  uint8_t cursorActive;  // shown, and keys act on it
  uint8_t touchHold;     // the cursor was set by a touch press
  uint8_t touchOn, keysOn, stickOn, noWrap;
  uint8_t rearPanel;     // kept for the owner; the rear panel never reports a touch
  uint8_t dragging;
  const void* inputOwner;  // keys and stick act only while it is set
  int32_t pressedItem;   // under the finger while the touch still counts as a tap
  int32_t hoverItem;     // under the finger
  float friction, scrollFactor;
  ListDrawItemFn drawItem;
  ListDrawFn drawBegin, drawEnd;
  ListEventFn onEvent;
};

// The front panel's single touch as the lists see it.
struct ListTouchTracker {
  int32_t frontTouches;
  uint8_t singleTouch;
  int32_t lastKind;  // of the last front report read
  int32_t startX, startY, x, y;
  float dx, dy;            // the last tick's movement, to 0.1
  float movedX, movedY;    // summed absolute movement of this touch
  float historyX[4], historyY[4];
  int32_t historyIndex;
  float meanX, meanY;      // flick speed: the mean of the last four movements
  int32_t screenWidth, screenHeight;  // in 480-wide units
  float tapThreshold;
};

class ListController {
public:
  explicit ListController(const TouchPanelEmu* panels);
  ListController(const ListController&) = delete;
  ListController& operator=(const ListController&) = delete;
  // The panels whose reports the lists read. Their owner binds them again
  // when it starts, as it may have been filled with zeros since it was made.
  void BindPanels(const TouchPanelEmu* panels) { panels_ = panels; }

  // The first free channel with every field at its default, or -1.
  int32_t OpenListChannel();
  // Deactivates the channel (or all with -1), frees its items and makes it
  // free again. True when anything was closed.
  bool CloseListChannel(int32_t channel);
  // An open channel that is not active joins the active order at its pending
  // place, resolves its automatic margins, scrolls to its cursor at once and
  // sends event 5 or 6.
  void ActivateList(int32_t channel, int32_t cursor_shown);
  void DeactivateList(int32_t channel);
  // Activates an active channel again at its place, so that a new size or
  // margins take effect.
  void RefreshList(int32_t channel);
  // Moves an active channel to the place, or sets where an inactive one will
  // go. Returns the old place.
  int32_t SetListOrder(int32_t channel, int32_t place);
  void InsertListOrder(int32_t channel, int32_t place);
  void RemoveListSlot(int32_t channel);
  void SortListSlots();
  // Every field back to its default; the channel becomes free. Without
  // free_items the item block is kept for the next open to free.
  void ResetListScroll(ListChannel* channel, bool free_items);

  // Copies the items into a new arena block (the old one is freed); an item
  // size below 1 counts as 1.
  void SetListItems(int32_t channel, const ListItem* items, int32_t count, int32_t item_size, int32_t hit_extent);
  // Mode 1: the cursor to the index, kept inside the list. Mode 0: to the
  // item with that id nearest to the cursor (forward first; backward only
  // when strictly nearer). Shows the cursor and scrolls it into view.
  int32_t SetListCursor(int32_t channel, int32_t value, int32_t mode);
  void ScrollListTo(int32_t channel, float position, bool instant);

  void SetListPosition(int32_t channel, int32_t x, int32_t y);
  void SetListSize(int32_t channel, int32_t width, int32_t height);
  void SetListMargins(int32_t channel, int32_t top, int32_t bottom);
  void SetListChannelMode(int32_t channel, uint32_t bounce);  // 0 or 1; other values are ignored
  void SetListFriction(int32_t channel, float friction);
  float SetListScrollFactor(int32_t channel, float factor);  // returns the old one
  uint8_t SetListChannelFlag(int32_t channel, uint8_t no_wrap);  // returns the old one
  void SetListChannelBytePair(int32_t channel, uint8_t touch_on, uint8_t rear_panel);
  // The two console pad bits are not used: the lists read the actions.
  void SetListInput(int32_t channel, uint8_t keys_on, uint8_t stick_on, uint32_t pad_bit_a, uint32_t pad_bit_b,
                    const void* owner);
  void SetListDrawCallback(int32_t channel, ListDrawItemFn item, ListDrawFn begin, ListDrawFn end);
  void SetListEventCallback(int32_t channel, ListEventFn callback);
  void SetListState(int32_t channel, uint32_t state);

  float GetListScroll(int32_t channel) const;
  // Items that fit the view, as a float; 0 when the item size is below 1.
  float GetListVisibleCount(int32_t channel) const;
  // The items (partly) in view; -1, -1 for a closed or empty channel.
  void GetListVisibleRange(int32_t channel, int32_t* first, int32_t* last) const;
  // The items on and between the margin lines.
  void GetListMarginRange(int32_t channel, int32_t* first, int32_t* last) const;
  // The event a scroll would send: kind 2 with the cursor's item.
  bool GetListScrollInfo(int32_t channel, ListEvent* out) const;
  // The scroll that brings the item between the margin lines, moving as
  // little as needed, within the list's ends.
  float GetListScrollForItem(int32_t channel, int32_t item) const;
  // With topmost_only, also no active channel above this one may hold it.
  bool IsPointInList(int32_t channel, int32_t x, int32_t y, bool topmost_only) const;
  // The item whose touch-sensitive part holds the point, or -1.
  int32_t GetListItemAtPoint(int32_t channel, int32_t x, int32_t y) const;
  // Through the owner's callbacks; -1 draws the active channels bottom first.
  void DrawList(int32_t channel) const;

  // While set the lists ignore touches (keys still work). Returns the old value.
  uint8_t SetListTouchLock(uint8_t on);
  // All four channels free (their item blocks are not freed), no order, no
  // lock, no touch.
  void ResetListController();
  // The per-tick update of one channel, or with -1 the touch tracking and then
  // every channel.
  void UpdateLists(int32_t channel);
  void TrackListTouch();

  ListChannel channels[kListChannels];
  ListChannel* activeOrder[kListChannels];  // by order, top first
  int32_t activeCount;
  uint8_t touchLocked;
  ListTouchTracker tracker;

private:
  ListChannel* Open(int32_t channel);
  const ListChannel* Open(int32_t channel) const;
  void UpdateChannel(ListChannel& c);
  void TouchStep(ListChannel& c);
  bool KeyStep(ListChannel& c, uint32_t keys);
  void TrackFinger(ListChannel& c);
  void SendEvent(const ListChannel& c, int32_t kind, int32_t index) const;
  ListEvent MakeEvent(const ListChannel& c, int32_t kind, int32_t index) const;
  void DrawChannel(const ListChannel& c) const;

  const TouchPanelEmu* panels_;
};
