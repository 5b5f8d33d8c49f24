// The views of one party member that the equipment, skill and shop screens
// hold: the status panel with its before/after comparison, the 3D preview
// and the portrait. Only what those screens set is kept here.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

// The status panel ("CHARASTATUS").
class CKrQuiCharaStatus : public CKrQuiWindowBase {
public:
  static constexpr int32_t kCompareWords = 6;
  // Kind 8: whether the member can use the item now (the first word).
  // Item -1 with kind 0: no comparison. Otherwise a change of item or kind
  // tries the item on the member: valid, the item's StrBase and DefBase, and
  // the strength, defence and maximum-HP differences.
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

// The portrait ("CHARA2DVIEW").
class CKrQuiChara2DView : public CKrQuiWindowBase {
public:
  void SetChara(int32_t member, int32_t greyed);

  int32_t member = -1;
  int32_t greyed = 0;
};

// Registers the member views with the window factory.
void RegisterCharaViewClasses();
