// The party member views that the party list holds: the portrait and the
// large status window. Least forms: they keep the member they show; the
// picture load and the status drawing are still to come.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

class CKrQuiChara2DView : public CKrQuiWindowBase {
public:
  // Nothing while the member's own picture is loaded; otherwise the picture
  // is dropped, the load generation moves on (at least 3) and the member and
  // greyed flag are kept.
  void SetChara(int32_t member, int32_t greyed);
  void LoadPicture();

  int32_t member = -1;
  int32_t pictureSlot = -1;
  int32_t greyed = 0;
  uint32_t generation = 0;
};

class CKrQuiLargeCharaStatusWnd : public CKrQuiWindowBase {
public:
  int32_t member = -1;
};

void RegisterCharaStatusClasses();
