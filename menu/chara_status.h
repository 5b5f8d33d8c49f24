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

// The status panel ("CHARASTATUS") of the equipment and shop screens.
class CKrQuiCharaStatus : public CKrQuiWindowBase {
public:
  static constexpr int32_t kCompareWords = 6;
  // Kind 8: whether the member can use the item now (the first word).
  // Item -1 with kind 0: no comparison. Otherwise a change of item, kind or
  // accessory tries the item on the member: valid, the item's StrBase and
  // DefBase, and the strength, defence and maximum-HP differences.
  void SetCompare(int32_t item, int32_t slotKind, int32_t accessory);
  // The member shown (below 10) with no comparison.
  void SetMemberPlain(int32_t member);

  int32_t member = 0;
  int32_t item = -1;
  int32_t slotKind = 0;
  int32_t accessory = 0;
  int32_t compare[kCompareWords] = {};  // [0] valid, or for kind 8 usable
};

// The 3D preview ("CHARAPREVIEW"): which member it shows and whether its
// model is to be loaded again.
class CKrQuiCharaPreview : public CKrQuiWindowBase {
public:
  // A new member, or force, asks for the model to be loaded again.
  void SetPreviewMember(int32_t member, int32_t force);

  int32_t member = -1;
  int32_t reload = 1;
};

class CKrQuiLargeCharaStatusWnd : public CKrQuiWindowBase {
public:
  int32_t member = -1;
};

void RegisterCharaStatusClasses();
