// The map screen's window "MAPMENU": tab bar, place name, exit and decide
// parts, whose presses become requests the map screen polls. So far the
// request words; the parts, their binding and the window's own pointer
// handling come with the map-menu windows.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

class CKrQuiMapMenu : public CKrQuiWindowBase {
public:
  // Each set for one window update: the exit part was released or "Back"
  // pressed; the decide part was released.
  int32_t backRequest = 0;
  int32_t decideRequest = 0;
};
