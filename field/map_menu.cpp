/*
 * Runs the map screen's menu window, turning keys and pointer events into tab changes and
 * short-lived back and decide requests, and passing text, place details and visibility on to its
 * parts. BindParts looks the parts up by name, and the setters skip a part that was not found. A
 * request is set to 1 and counted down by the next Update, so it has to be read in between.
 * SetMapMatInfo should come before ShowMatWindow, because the panel sizes itself from the name and
 * rows it holds when shown.
 */
#include "field/map_menu.h"

#include <cmath>

#include "core/table/number.h"

#include "game/scene/game.h"
#include "input/key_binding.h"
#include "input/touch_gesture.h"
#include "render/text_renderer.h"
#include "ui/menu_factory.h"
#include "ui/menu_widgets.h"
#include "ui/window_game.h"

namespace {

void ShowPart(CKrQuiWindowBase* part, int32_t visible, int32_t atOnce) {
  if (part != nullptr) part->Show(visible, atOnce, 1);
}

// The part's text, squeezed to the width available to it.
void SetFittedText(CKrQuiWindowBase* part, const char* text) {
  if (part == nullptr) return;
  // Set first, because the measuring below reads the text back from the part.
  part->SetText(text);
  CGame* game = GetWindowGame();
  int32_t width = 0;
  if (game != nullptr && game->text != nullptr)
    MeasureTaggedText(game->text, part->params.text, RoundToInt(part->params.textSize), 1.0f, &width, nullptr, nullptr);
  const auto w = static_cast<float>(width);
  // A measured width of 250 in a space of 200 gives 0.8. The scale returns to 1 for text that fits
  // or could not be measured, so an earlier squeeze does not linger.
  part->params.textScale = width >= 1 && w > part->params.textMaxWidth ? part->params.textMaxWidth / w : 1.0f;
}

}  // namespace

void CKrQuiMapSetObjPtBtn::BindParts() {
  CKrQuiWindowBase::BindParts();
  setBtn = FindByName("SETBTN", 0);
  setText = FindByName("SETTEXT", 0);
  releaseBtn = FindByName("RELEASEBTN", 0);
  releaseText = FindByName("RELEASETEXT", 0);
}

void CKrQuiMapSetObjPtBtn::ShowPair(int32_t mode) {
  // Exactly one pair is visible: the set button and its text for a nonzero mode, the release pair
  // for 0.
  const int32_t set = mode != 0 ? 1 : 0;
  ShowPart(setBtn, set, 1);
  ShowPart(setText, set, 1);
  ShowPart(releaseBtn, 1 - set, 1);
  ShowPart(releaseText, 1 - set, 1);
}

void CKrQuiMapMenu::BindParts() {
  CKrQuiWindowBase::BindParts();
  // The cast gives null when the named part is missing or of another class, and the methods below
  // test for that.
  tab = dynamic_cast<CKrQuiTab*>(FindByName("TAB", 0));
  nowPosName = FindByName("NOWPOSNAME", 0);
  matWnd = dynamic_cast<CKrQuiMapMatWnd*>(FindByName("MATWND", 0));
  setObjPtBtn = dynamic_cast<CKrQuiMapSetObjPtBtn*>(FindByName("SETOBJPTBTN", 0));
  layerHelp = FindByName("LAYERHELP", 0);
  warpHelp = FindByName("WARPHELP", 0);
}

int32_t CKrQuiMapMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                              float clipTop, float clipRight, float clipBottom, int32_t extra) {
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Counted down before the keys are read, so a request raised further down survives until the
  // next Update.
  if (backRequest > 0) --backRequest;
  if (decideRequest > 0) --decideRequest;
  // Keys act only outside pointer mode. The chain takes one action per update, with Back ahead of
  // the two page keys.
  if (!WindowPointerMode() && CanAcceptInput()) {
    if (IsActionTrigger("Back", 0) || IsActionRepeat("Back", 0)) {
      backRequest = 1;
    } else if (IsActionTrigger("PageR", 0) || IsActionRepeat("PageR", 0)) {
      if (tab != nullptr) tab->WindowTabNext();
    } else if (IsActionTrigger("PageL", 0) || IsActionRepeat("PageL", 0)) {
      if (tab != nullptr) tab->WindowTabPrev();
    }
  }
  TickSelection(1);
  return result;
}

CKrQuiWindowBase* CKrQuiMapMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  if (!CanAcceptInput()) return nullptr;
  CKrQuiWindowBase* part = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  if (part == nullptr) return nullptr;
  const TouchGesture* gesture = WindowGesture();
  // Only events of the region being dragged, with a value of 0, trigger an action; the part is
  // still returned to the caller for the others.
  if (value != 0 || gesture == nullptr || regionId != gesture->dragRegionId) return part;
  switch (part->params.partId) {
    case kMapMenuExitPart:
    case kMapMenuDecidePart: {
      // Both are cleared on each event of either button, so back and decide are not pending
      // together. The request itself is raised only when the gesture ends; until then the button
      // just shows its press.
      backRequest = decideRequest = 0;
      if (state != kGestureEnded) {
        part->SetFocused(1, 0);  // the press animation
      } else if (part->params.partId == kMapMenuExitPart) {
        backRequest = 1;
      } else {
        decideRequest = 1;
      }
      break;
    }
    case kMapTabMap:
    case kMapTabWarp:
      // Unlike the two buttons, a tab is selected without waiting for the gesture to end.
      SelectMapTab(part->params.partId);
      break;
    default:
      break;
  }
  return part;
}

int32_t CKrQuiMapMenu::GetMapTab() const {
  // Without a usable tab list or a current index inside it, the map tab is reported.
  if (tab == nullptr || tab->tabIds == nullptr || tab->currentTab < 0 || tab->currentTab >= tab->tabCount)
    return kMapTabMap;
  return tab->tabIds[tab->currentTab];
}

void CKrQuiMapMenu::SelectMapTab(int32_t id) {
  if (tab != nullptr) tab->WindowTabSelect(id);
}

void CKrQuiMapMenu::SetMapTabEnabled(int32_t id, int32_t showDisabled) {
  if (tab == nullptr) return;
  // showDisabled only decides this setting; the tab named by id is passed 0 below in either case.
  tab->keepDisabledTabs = showDisabled;
  tab->WindowTabEnable(id, 0);
  // Shown again only if already visible, so that changing a tab does not bring up a hidden bar.
  if (tab->IsVisible() != 0) tab->Show(1, 0, 1);
}

void CKrQuiMapMenu::SetNowPosName(const char* text) { SetFittedText(nowPosName, text); }

void CKrQuiMapMenu::SetMapMatInfo(const char* name, const MapMatInfo* info) {
  if (matWnd == nullptr) return;
  if (CKrQuiMapMatList* list = matWnd->matList; list != nullptr) {
    // A null info is replaced by an empty one, which clears what the list held for the previous
    // place.
    const MapMatInfo none{};
    const MapMatInfo& in = info != nullptr ? *info : none;
    // The list reads the group through this pointer in RowCount and Draw, so the group must stay
    // alive until another is set.
    list->markerGroup = in.markerGroup;
    list->displayMode = in.displayMode;
    list->firstId = in.firstId;
    list->secondId = in.secondId;
  }
  // A null name becomes empty text, which the panel's Show treats as having no name.
  SetFittedText(matWnd->posName, name != nullptr ? name : "");
}

void CKrQuiMapMenu::SetPinButtonMode(int32_t mode) {
  if (setObjPtBtn == nullptr) return;
  setObjPtBtn->ShowPair(mode);
  setObjPtBtn->pinMode = mode;
}

void CKrQuiMapMenu::ShowPinButtons(int32_t visible) {
  if (setObjPtBtn == nullptr) return;
  setObjPtBtn->Show(visible, 0, 1);
  // The Show above also reaches the child parts, so the pair is chosen again from the stored mode;
  // otherwise both pairs could appear.
  setObjPtBtn->ShowPair(setObjPtBtn->pinMode);
}

void CKrQuiMapMenu::ShowMatWindow(int32_t visible) { ShowPart(matWnd, visible, 0); }

void CKrQuiMapMenu::ShowMapHelp(int32_t warpTab) {
  ShowPart(layerHelp, warpTab == 0 ? 1 : 0, 0);
  ShowPart(warpHelp, warpTab == 0 ? 0 : 1, 0);
}

void CKrQuiMapMenu::ShowTabBar(int32_t visible, int32_t atOnce) { ShowPart(tab, visible, atOnce); }

void CKrQuiMapMenu::ShowExitButtons(int32_t visible, int32_t atOnce) {
  // These two parts have no member of their own and are looked up on each call.
  ShowPart(FindByName("EXITBTN", 0), visible, atOnce);
  ShowPart(FindByName("EXITBACK", 0), visible, atOnce);
}

void RegisterMapMenuClasses() {
  // The casts to the panel, list and pin button classes succeed only for parts created as these
  // classes.
  RegisterMenuClass(70, &MakeMenuClass<CKrQuiMapMenu>);
  RegisterMenuClass(71, &MakeMenuClass<CKrQuiMapMatWnd>);
  RegisterMenuClass(72, &MakeMenuClass<CKrQuiMapMatList>);
  RegisterMenuClass(73, &MakeMenuClass<CKrQuiMapSetObjPtBtn>);
}
