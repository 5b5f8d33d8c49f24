// The map screen's window "MAPMENU": tab bar, place name, exit and decide
// parts, the pin buttons and the two help texts. Presses become request
// words that the map screen polls.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

class CKrQuiTab;

// Part ids of the window's parts.
constexpr int32_t kMapMenuExitPart = 1;
constexpr int32_t kMapMenuDecidePart = 152;
constexpr int32_t kMapTabMap = 153;
constexpr int32_t kMapTabWarp = 154;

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
  CKrQuiWindowBase* matWnd = nullptr;
  CKrQuiMapSetObjPtBtn* setObjPtBtn = nullptr;
  CKrQuiWindowBase* layerHelp = nullptr;
  CKrQuiWindowBase* warpHelp = nullptr;
};

// Registers the map menu's window classes with the window factory.
void RegisterMapMenuClasses();
