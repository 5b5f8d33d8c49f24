#include "menu/chara_status.h"

#include <algorithm>

#include "shell/stand_in_calls.h"
#include "ui/menu_factory.h"

void CKrQuiChara2DView::SetChara(int32_t newMember, int32_t newGreyed) {
  if (pictureSlot >= 0 && newMember == member) return;
  pictureSlot = -1;
  texture = -1;
  generation = std::max<uint32_t>(generation + 1, 3);
  member = newMember;
  greyed = newGreyed;
}

void CKrQuiChara2DView::LoadPicture() { NoteStandInCall("CKrQuiChara2DView::LoadPicture", static_cast<float>(member)); }

namespace {

template <class T>
CKrQuiWindowBase* Make() {
  return new T;
}

}  // namespace

void RegisterCharaStatusClasses() {
  RegisterMenuClass(10, &Make<CKrQuiChara2DView>);
  RegisterMenuClass(12, &Make<CKrQuiLargeCharaStatusWnd>);
}
