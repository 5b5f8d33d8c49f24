// The menu layout table "text/menudef.csv" (read in its compiled ".tbb"
// form): the menu textures ("TEX" rows) and, in blocks from "[MENU]" to
// "[MENUEND]", every menu window with its class key, clip rectangle and part
// rows. The game object loads it once at start-up and keeps it for the whole
// run; the window factory (ui/menu_factory.h) builds windows from its blocks.
#pragma once

#include <cstdint>

class CGLOBAL;
class CTexMgr;

constexpr int32_t kLayoutNameChars = 31;  // block and part names
constexpr int32_t kLayoutTextChars = 95;  // TEXT and BELT texts

// A part row's keyword.
enum PartKind : int32_t {
  kPartNone = 0,  // any other keyword: a part that makes no window
  kPartImage = 1,
  kPartSubMenu = 2,
  kPartButton = 3,
  kPartSelectButton = 4,
  kPartWindow = 5,
  kPartText = 6,
  kPartBelt = 7,
};

struct WndInfo;

// The texture rectangle in texels: left = u, top = v, right = u + width,
// bottom = v + height.
struct LayoutTexRect {
  float left, top, right, bottom;
};

struct WndInfoImage {
  int32_t texture;  // menu texture index, -1 none
  float x, y, width, height;
  LayoutTexRect tex;
  float rotation;  // radians
  uint32_t focusEffects;
  uint32_t readyEffects;
};

// BUTTON and SELECTBUTTON (buttonNo 1).
struct WndInfoButton {
  int32_t texture;
  float x, y, width, height;
  LayoutTexRect tex;
  int32_t partId;
  int32_t buttonNo;
  float hitLeft, hitTop, hitRight, hitBottom;
  float anchorX, anchorY;
  uint32_t focusEffects;
  uint32_t readyEffects;
};

struct WndInfoSubMenu {
  const WndInfo* menu;  // the block named in column 2; null for none
  float x, y, width, height;
  int32_t partId;
  int32_t buttonNo;  // 1 when partId is above 0
  float hitLeft, hitTop, hitRight, hitBottom;
  float anchorX, anchorY;
  float cursorX, cursorY;
  uint32_t focusEffects;
  uint32_t readyEffects;
};

struct WndInfoWindow {
  int32_t texture;
  float x, y, width, height;
  LayoutTexRect tex;
  uint32_t fillColour;
  int32_t outlineWidth;
  int32_t drawKind;  // frame style 0..3 as 2..5, else 0
  float cut1X, cut1Y, cut2X, cut2Y;
};

struct WndInfoText {
  char text[kLayoutTextChars + 1];
  float x, y;
  float textBoxWidth;
  int32_t textStyle;
  int32_t textAlign;
  uint32_t textColour;
  float textSize, textScale, textMaxWidth;
};

struct WndInfoBelt {
  char text[kLayoutTextChars + 1];
  float x, y, width, height;
  float textX, textY;
  float cut1X, cut2X;
  uint32_t fillColour;
  uint32_t textColour;
  float textSize, textScale;
  int32_t textStyle;
};

// One part row of a block.
struct WndInfoItem {
  int32_t kind;  // PartKind
  char name[kLayoutNameChars + 1];
  int32_t appearEffect;    // 1..5, else 0
  int32_t inactiveEffect;  // 1 or 2, else 0
  uint32_t takeOverFlags;
  int32_t blend;
  int32_t partValue;
  union {  // by kind; nothing for kind 0
    WndInfoImage image;
    WndInfoButton button;
    WndInfoSubMenu sub;
    WndInfoWindow window;
    WndInfoText text;
    WndInfoBelt belt;
  };
};

// One block.
struct WndInfo {
  char name[kLayoutNameChars + 1];
  int32_t menuWord;  // the layout type id of the class key
  float clipLeft, clipTop, clipRight, clipBottom;
  int32_t userWord;
  int32_t focusEnabled;
  WndInfoItem* items;  // "wndinfoitem"; null without parts
  int32_t itemCount;
};

struct MenuLayout {
  CGLOBAL* owner;  // for path making
  CTexMgr* tex;
  WndInfo* windows;  // "wndinfo", in file order
  int32_t windowCount;
  int32_t* textures;  // "menutex": one handle per "TEX" row (-1 not loaded)
  int32_t textureCount;

  // Reads the ".tbb" form of the table at the path (its extension replaced)
  // with the evaluated cells read against "script/inccc.scp" of the language
  // folder. A table that cannot be read leaves the layout empty and gives
  // false.
  bool Load(const char* path, CGLOBAL* global, CTexMgr* texMgr);
  // Hands every menu texture to the deferred-release queue and frees the
  // records.
  void Release();
  // The index of the first name equal to the name, or -1; null names are
  // skipped.
  static int32_t FindTexture(const char* const* names, int32_t count, const char* name);
};

// The first block of the name, or null.
const WndInfo* FindWndInfo(const MenuLayout* layout, const char* name);
// The layout type id of a class key (exact comparison); 0 for an unknown key.
int32_t MenuClassKeyToType(const char* key);
