// The window factory: a block of the menu layout table becomes a live tree
// of pooled windows, one window of the block's class with one child per part
// row, nested menus built in turn. The classes are not known here: each
// folder of the game registers the constructors of its own classes by layout
// type id at start-up, and an id without one gives a plain window that shows
// the block's parts.
#pragma once

#include <cstdint>

class CGame;
class CKrQuiWindowBase;
struct MenuLayout;
struct TextRenderer;
struct WindowParams;
struct WndInfoItem;

constexpr int32_t kMenuTypeIds = 88;  // layout type ids 0..87
// The layoutWord of a part window.
constexpr int32_t kPartLayoutWord = 1;
// Nested menus deeper than this are built as for a block that is missing.
constexpr int32_t kMenuNestingLimit = 32;

// A new window of one class from the window pool; null when the pool has no
// room.
using MenuClassMaker = CKrQuiWindowBase* (*)();
// Sets the constructor of a layout type id (null: the plain window again).
// The ids that are plain by definition (0, 1, 9, 11, 47, 49, 51, 52, 78) and
// ids outside 0..87 are refused: false.
bool RegisterMenuClass(int32_t type, MenuClassMaker make);
// The maker of a class built by its default constructor.
template <class T>
CKrQuiWindowBase* MakeMenuClass() {
  return new T;
}

// The window of the block at (x, y), with its parts, bound but neither shown
// nor refreshed. A null name gives an uncreated plain window; a name that is
// no block gives null, as does a pool that cannot supply the menu window. A
// part row of kind SUBMENU hands its record: the window takes the part's
// name, position, size, effects and touch rectangle. A block that is already
// being built further up the same nesting gives the uncreated plain window
// of a missing block.
CKrQuiWindowBase* CreateMenuWindow(const MenuLayout* layout, const char* name, float x, float y,
                                   TextRenderer* text, const WndInfoItem* part);
// The window of a top-level block of the game's menus at (x, y), through
// the game object's menu blocks (its layout table unless its owner points
// them elsewhere); null without a game.
CKrQuiWindowBase* CreateGameMenuWindow(CGame* game, const char* name, float x, float y);
// The window of one part row, or null (kind 0, or no room in the pool); TEXT
// parts are measured with the text renderer.
CKrQuiWindowBase* CreatePartWindow(const MenuLayout* layout, const WndInfoItem* part, TextRenderer* text,
                                   const WindowParams* parent);
