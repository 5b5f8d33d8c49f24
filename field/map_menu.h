// The map screen's window "MAPMENU": tab bar, place name, exit and decide
// parts, the pin buttons and the two help texts. Presses become request
// words that the map screen polls.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

class CKrQuiTab;
struct MarkerGroup;

// Part ids of the window's parts.
constexpr int32_t kMapMenuExitPart = 1;
constexpr int32_t kMapMenuDecidePart = 152;
constexpr int32_t kMapTabMap = 153;
constexpr int32_t kMapTabWarp = 154;

// What the information panel's list shows for the selected place: the
// group it anchors (or null) and the header rows by display mode (0 a
// place, 1 an item point with two item ids, 2 treasure, 3 kinds 9 and 10,
// 4 a quest, 5 a story place, 6 kind 12).
struct MapMatInfo {
  MarkerGroup* markerGroup;
  int32_t displayMode;
  int32_t firstId;
  int32_t secondId;
};

// The list inside the information panel: the header rows, then one row per
// group entry, scrollable by stick, wheel or drag when it does not fit.
class CKrQuiMapMatList : public CKrQuiWindowBase {
public:
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override;

  // The group's entries, plus the header rows of modes 1, 4 and 5.
  int32_t RowCount() const;
  // The stick's push: v * 0.7 + scrollSpeed * 0.3.
  void AddMatListScroll(float v);
  // True when the rows do not fit the panel and the list scrolls.
  bool IsListScrollable() const;
  // One element of the row at rowY (list units), faded out near the band's
  // edges: a cell of the map icon sheet, or a tagged text squeezed to 198.
  void DrawMatListIcon(float x, float rowY, int32_t icon);
  void DrawMatListText(float x, float rowY, const char* text);
  // The row's place in the list and its alpha, faded over 40 pixels at the
  // band's ends; false when nothing is to be drawn.
  bool RowPlace(float rowY, float* p, float* a) const;

  MarkerGroup* markerGroup = nullptr;
  int32_t displayMode = 0;
  int32_t firstId = -1;
  int32_t secondId = -1;
  float scrollPos = 0.0f;    // 0 at rest, negative when scrolled down
  float scrollSpeed = 0.0f;  // pixels per 30-fps tick
};

// The information panel: a frame sized to the place name and the list.
class CKrQuiMapMatWnd : public CKrQuiWindowBase {
public:
  void BindParts() override;
  // Stays hidden for a place without name or rows; otherwise lays out the
  // name, the list and the frame, gliding from where they were when the
  // panel already showed.
  void Show(int32_t on, int32_t immediate, int32_t recursive) override;

  CKrQuiWindowBase* frame = nullptr;
  CKrQuiWindowBase* posName = nullptr;
  CKrQuiWindowBase* posNameBar = nullptr;
  CKrQuiMapMatList* matList = nullptr;
  int32_t frameHeight = 0;  // the frame's laid-out height: the panel's most
};

// The pin button pair: a set button and a release button, each with its
// text; one pair is shown at a time.
class CKrQuiMapSetObjPtBtn : public CKrQuiWindowBase {
public:
  void BindParts() override;
  // mode non-zero: the set button and text; 0: the release ones.
  void ShowPair(int32_t mode);

  CKrQuiWindowBase* setBtn = nullptr;
  CKrQuiWindowBase* setText = nullptr;
  CKrQuiWindowBase* releaseBtn = nullptr;
  CKrQuiWindowBase* releaseText = nullptr;
  int32_t pinMode = 0;
};

class CKrQuiMapMenu : public CKrQuiWindowBase {
public:
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  // The current tab's id (153 map, 154 warp); 153 without a tab bar.
  int32_t GetMapTab() const;
  void SelectMapTab(int32_t id);
  // Disables the tab, shown greyed when showDisabled, and lays the bar out
  // anew while it shows.
  void SetMapTabEnabled(int32_t id, int32_t showDisabled);
  // The current place's name, squeezed to its part.
  void SetNowPosName(const char* text);
  // The selected place's name (null: none) and what its list shows (null:
  // nothing); shown by ShowMatWindow.
  void SetMapMatInfo(const char* name, const MapMatInfo* info);
  void SetPinButtonMode(int32_t mode);
  void ShowPinButtons(int32_t visible);
  void ShowMatWindow(int32_t visible);
  // warpTab 0: the map-layer help; otherwise the warp help.
  void ShowMapHelp(int32_t warpTab);
  void ShowTabBar(int32_t visible, int32_t atOnce);
  void ShowExitButtons(int32_t visible, int32_t atOnce);

  // Each set for one window update: the exit part was released or "Back"
  // pressed; the decide part was released.
  int32_t backRequest = 0;
  int32_t decideRequest = 0;
  CKrQuiTab* tab = nullptr;
  CKrQuiWindowBase* nowPosName = nullptr;
  CKrQuiMapMatWnd* matWnd = nullptr;
  CKrQuiMapSetObjPtBtn* setObjPtBtn = nullptr;
  CKrQuiWindowBase* layerHelp = nullptr;
  CKrQuiWindowBase* warpHelp = nullptr;
};

// Registers the map menu's window classes with the window factory.
void RegisterMapMenuClasses();
