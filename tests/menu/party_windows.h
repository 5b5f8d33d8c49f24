// Window trees of the party screens built by hand as the factory would:
// the party list with a portrait frame (kind 9, CHARA2DVIEW inside) and a
// status frame (kind 11, STWINDOW with WINDOWBELT inside) per column, and
// the mini list with its dots.
#pragma once

#include <string>

#include "menu/chara_status.h"
#include "menu/party_menu.h"
#include "tests/support/window_params.h"

namespace party_windows {

// With part ids the portrait frames are the party menu's columns 112..117.
inline CKrQuiPartyList* MakePartyList(float x, bool columnParts) {
  auto* list = MakeWindow<CKrQuiPartyList>(WindowBlock("PARTYLIST").At(x, 40));
  list->AllocChildren(12);
  for (int32_t i = 0; i < 6; ++i) {
    WindowBlock frameBlock(("CHARA2DVIEWWND" + std::to_string(i)).c_str());
    frameBlock.Size(150, 300).Hit(0, 0, 150, 300);
    if (columnParts) frameBlock.Part(112 + i, 1).Anchor(75, 150);
    auto* frame = MakeWindow(frameBlock);
    frame->params.menuWord = CKrQuiPartyList::kPortraitKind;
    frame->AllocChildren(1);
    frame->SetChild(0, MakeWindow<CKrQuiChara2DView>(WindowBlock("CHARA2DVIEW").Size(150, 300)));
    list->SetChild(i, frame);

    auto* status = MakeWindow(WindowBlock(("LARGECHARASTWNDOYA" + std::to_string(i)).c_str()).At(0, 300).Size(150, 100));
    status->params.menuWord = CKrQuiPartyList::kStatusKind;
    auto* inner = MakeWindow<CKrQuiLargeCharaStatusWnd>(WindowBlock("STWINDOW").Size(150, 100));
    inner->AllocChildren(1);
    inner->SetChild(0, MakeWindow(WindowBlock("WINDOWBELT").Size(150, 20)));
    status->AllocChildren(1);
    status->SetChild(0, inner);
    list->SetChild(6 + i, status);
  }
  list->BindParts();
  return list;
}

inline CKrQuiPartyMiniList* MakeMiniList() {
  return MakeMenu<CKrQuiPartyMiniList>(
      WindowBlock("PARTYMINILIST").At(400, 480),
      {WindowBlock("DOTFRAME"), WindowBlock("VARODOT"), WindowBlock("BRASKDOT"), WindowBlock("SIVELDOT"),
       WindowBlock("GARNDOT"), WindowBlock("LUDMERRADOT"), WindowBlock("ONELLADOT"),
       WindowBlock("PARTYLISTHELP_BACK"), WindowBlock("PARTYLISTHELP")});
}

inline CKrQuiWindowBase* Column(CKrQuiWindowBase* list, int32_t i) { return list->GetChild(i); }
inline CKrQuiWindowBase* StatusColumn(CKrQuiWindowBase* list, int32_t i) { return list->GetChild(6 + i); }
inline CKrQuiChara2DView* View(CKrQuiWindowBase* list, int32_t i) {
  return static_cast<CKrQuiChara2DView*>(Column(list, i)->GetChild(0));
}
inline CKrQuiLargeCharaStatusWnd* Status(CKrQuiWindowBase* list, int32_t i) {
  return static_cast<CKrQuiLargeCharaStatusWnd*>(StatusColumn(list, i)->GetChild(0));
}
inline uint32_t Belt(CKrQuiWindowBase* list, int32_t i) { return Status(list, i)->GetChild(0)->params.fillColour; }

}  // namespace party_windows
