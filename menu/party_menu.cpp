/*
 * Lays the party out in up to six columns, lets the player swap two of them and keeps three small
 * text windows up to date. The order lives in the scene as words of member id + 1, with 0 for an
 * empty place. BuildPartyList turns those words into portrait views and status windows; PickColumn
 * exchanges members between two columns, reads the result back through GetMembers and stores it as
 * the active trio and the new order. A column press is queued and runs at the start of the next
 * Update. The mini list works apart from this, turning page keys or a drag into a scroll position
 * and placing its dots by it.
 */
#include "menu/party_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actor/char_mgr.h"
#include "core/sys/str_format.h"
#include "core/table/text_db.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/texture/draw_2d.h"
#include "input/key_binding.h"
#include "menu/camp_menu.h"
#include "menu/chara_status.h"
#include "render/tex_mgr_y.h"
#include "render/vertex2d.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "ui/menu_factory.h"
#include "ui/window_draw.h"
#include "ui/window_game.h"

namespace {

// The press state that acts; other states only move the focus. The Enter key queues this same
// value, so keys and pointer share one path.
constexpr int32_t kDecide = 3;
constexpr int32_t kSoundBack = 1;
constexpr int32_t kSoundRefused = 6;
constexpr int32_t kSoundOrderChanged = 56;
constexpr int32_t kSwapRefusedText = 164;
constexpr int32_t kMoneyFormatText = 113;
constexpr int32_t kTrioTexts[3] = {125, 126, 127};
constexpr int32_t kHpIndex = 2;
constexpr int32_t kTrio = 3;
// The pick marker's corners on the 1024-texel menu texture: (0.90674,
// 0.62549) to (0.99951, 0.71826).
constexpr float kMarkerTexels[4] = {928.5f, 640.5f, 1023.5f, 735.5f};

// Indexed by member id, not by column: order word 3 is member 2 and takes the third name.
const char* const kDots[kPartyColumns] = {"VARODOT", "BRASKDOT", "SIVELDOT", "GARNDOT", "LUDMERRADOT", "ONELLADOT"};

GameMain* Scene() {
  CGame* game = GetWindowGame();
  return game != nullptr ? game->gameMain : nullptr;
}

// The column is the last character of the window's name, so "LARGECHARASTWNDOYA3" gives 3. An
// empty name gives -1 and a name without a final digit gives some number outside 0..9, so callers
// must check the range before indexing.
int32_t ColumnOf(const CKrQuiWindowBase* w) {
  const size_t n = std::strlen(w->params.name);
  return n > 0 ? w->params.name[n - 1] - '0' : -1;
}

// left, top, right, bottom on the screen.
void ScreenRect(const CKrQuiWindowBase* w, float out[4]) {
  out[0] = w->GetX() + w->params.x + w->params.scrollX;
  out[1] = w->GetY() + w->params.y + w->params.scrollY;
  out[2] = out[0] + w->params.width;
  out[3] = out[1] + w->params.height;
}

void HideNow(CKrQuiWindowBase* w) {
  if (w != nullptr) w->Show(0, 1, 1);
}

// No scene or an empty place (-1) reads as 0 HP, which the callers treat as fallen.
float Hp(GameMain* scene, int32_t member) {
  return scene != nullptr && member >= 0 ? scene->GetPartyMemberParam(member, kHpIndex) : 0.0f;
}

// The range check comes first because the member id indexes MemberState directly.
bool InPartyState(const GameMain* scene, int32_t member) {
  if (scene == nullptr || member < 0 || member >= kPartyMemberCount) return false;
  const int32_t state = scene->MemberState[member];
  return state == kMemberInParty || state == kMemberLeader;
}

CKrQuiWindowBase* StatusFrame(CKrQuiWindowBase* owner, int32_t column) {
  char name[32];
  std::snprintf(name, sizeof name, "LARGECHARASTWNDOYA%d", column);
  return owner->FindByName(name, 0);
}

// Recolours from the member's present state and HP, so it has to run after the window has been
// given its new member.
void SetBelt(CKrQuiWindowBase* status, GameMain* scene, int32_t member) {
  if (status == nullptr) return;
  if (CKrQuiWindowBase* belt = status->FindByName("WINDOWBELT", 0))
    belt->params.fillColour = PartyBeltColour(scene, member, InPartyState(scene, member) ? 1 : 0);
}

}  // namespace

// Fallen wins over the party state: a member in the party with less than 1 HP still gets the
// fallen colour.
uint32_t PartyBeltColour(GameMain* scene, int32_t member, int32_t inParty) {
  if (Hp(scene, member) < 1.0f) return kBeltFallen;
  return inParty != 0 ? kBeltInParty : kBeltWaiting;
}

// Hours are padded with spaces to three places and the rest with zeros: 7, 5, 9 gives "  7:05:09".
// More than 999 hours widens the text, and snprintf cuts it at size.
void FormatPlayTime(char* out, int32_t size, uint32_t hours, uint32_t minutes, uint32_t seconds) {
  std::snprintf(out, static_cast<size_t>(size), "%3d:%02d:%02d", static_cast<int32_t>(hours),
                static_cast<int32_t>(minutes), static_cast<int32_t>(seconds));
}

// ---- the party list ------------------------------------------------------------------

CKrQuiPartyList::CKrQuiPartyList() { scene = Scene(); }

// Keeps the mode already set and lets the columns glide out of the source window's places.
void CKrQuiPartyList::OnTakeOver(CKrQuiWindowBase* source) { BuildPartyList(mode, source); }

int32_t CKrQuiPartyList::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  TickSelection(0);
  return result;
}

// Rebuilds the columns from the scene's order: members are gathered first, then each portrait or
// status child is placed by the digit in its name, and children beyond the member count are hidden
// and disabled. With a from-window the children also get a glide start, and that window is put
// away at the end.
void CKrQuiPartyList::BuildPartyList(int32_t newMode, CKrQuiWindowBase* from) {
  mode = newMode;
  count = 0;
  std::fill(std::begin(members), std::end(members), -1);
  std::fill(std::begin(inParty), std::end(inParty), 0);
  std::fill(std::begin(views), std::end(views), nullptr);
  if (scene != nullptr) {
    // Empty words are skipped and the rest close up: the words 3, 0, 5 give members 2 and 4 in
    // columns 0 and 1.
    for (int32_t word : scene->PartyOrder) {
      if (word - 1 < 0 || count >= kPartyColumns) continue;
      members[count] = word - 1;
      inParty[count] = InPartyState(scene, word - 1) ? 1 : 0;
      ++count;
    }
  }
  // An empty party has no columns: nothing to divide the width by.
  int32_t w = 0;
  // The camp strip shares its width among three columns at most, so later members continue to the
  // right at the same pitch. With params.x at 30 and five members the pitch is (960 - 60) / 3 =
  // 300.
  if (mode == 0 && count > 0) w = (960 - 2 * static_cast<int32_t>(params.x)) / std::min(count, 3);
  if (mode == 1 && count > 0) w = 960 / count;
  // Columns take input in the party menu only; in the camp strip they are just shown.
  const int32_t enable = mode == 1 ? 1 : 0;

  for (int32_t slot = 0; slot < childCount; ++slot) {
    CKrQuiWindowBase* child = children[slot];
    if (child == nullptr) continue;
    const int32_t kind = child->params.menuWord;
    if (kind != kPortraitKind && kind != kStatusKind) continue;
    const int32_t i = ColumnOf(child);
    if (i >= 0 && i < count) {
      // Centres a 320-wide part on its column. In mode 1 with four members the pitch is 240, so
      // column 1 stands at 240 + 120 - 160 = 200.
      child->params.x = static_cast<float>(i * w + w / 2 - 160);
      child->SetEnabled(enable, 0, 1);
      if (kind == kPortraitKind) {
        if (auto* view = dynamic_cast<CKrQuiChara2DView*>(child->FindByName("CHARA2DVIEW", 0))) {
          views[i] = view;
          view->SetChara(members[i], inParty[i] == 0 ? 1 : 0);
        }
      } else if (auto* status = dynamic_cast<CKrQuiLargeCharaStatusWnd*>(child->FindByName("STWINDOW", 0))) {
        status->member = members[i];
        if (CKrQuiWindowBase* belt = status->FindByName("WINDOWBELT", 0))
          belt->params.fillColour = PartyBeltColour(scene, members[i], inParty[i]);
      }
    } else {
      child->Show(0, 1, 1);
      child->SetEnabled(0, 1, 1);
    }
    // Source and child are paired by slot number, not by name, so both windows need their children
    // in the same order. A hidden source part has no useful place, so the child then starts from
    // its own rectangle.
    if (from != nullptr) {
      const CKrQuiWindowBase* source = from->GetChild(slot);
      if (source == nullptr) continue;
      child->moveProgress = 0.0f;
      child->moveFromAlpha = source->alpha;
      ScreenRect(source->IsVisible() != 0 ? source : child, child->moveFrom);
    }
  }
  // This waits until after the loop, which still reads the source's alpha and visibility. The one
  // Update, with a clip rectangle 10000 wide on either side, runs the source through its hidden
  // state.
  if (from != nullptr) {
    from->Show(0, 1, 0);
    from->SetAlpha(0.0f);
    from->ClearDrawn();
    from->Update(0.0f, 0.0f, nullptr, -10000.0f, -10000.0f, 10000.0f, 10000.0f, 0);
  }
}

// Reads the views and not members[], because PickColumn changes the views without rebuilding the
// list; members[] keeps the order of the last build. The cast holds since BuildPartyList stores
// only CKrQuiChara2DView pointers in views.
void CKrQuiPartyList::GetMembers(int32_t out[kPartyColumns]) const {
  for (int32_t i = 0; i < kPartyColumns; ++i) {
    const auto* view = static_cast<const CKrQuiChara2DView*>(views[i]);
    out[i] = view != nullptr ? view->member : -1;
  }
}

// ---- the mini list -------------------------------------------------------------------

CKrQuiPartyMiniList::CKrQuiPartyMiniList() {
  // The party is counted once, at construction, and the later methods go by that count. Ids of 6
  // and above are counted but have no entry in present.
  scene = Scene();
  if (scene == nullptr) return;
  for (int32_t word : scene->PartyOrder) {
    if (word <= 0) continue;
    ++count;
    if (word - 1 < kPartyColumns) present[word - 1] = 1;
  }
}

// Three members fit without scrolling, so below four the dots, their frame and the paging help are
// all hidden. Otherwise only the dots of absent members go.
void CKrQuiPartyMiniList::Refresh() {
  const bool few = count < 4;
  if (few) HideNow(FindByName("DOTFRAME", 0));
  for (int32_t m = 0; m < kPartyColumns; ++m) {
    if (few || present[m] == 0) HideNow(FindByName(kDots[m], 0));
  }
  if (few) {
    HideNow(FindByName("PARTYLISTHELP_BACK", 0));
    HideNow(FindByName("PARTYLISTHELP", 0));
  }
  CKrQuiWindowBase::Refresh();
}

// Drops any leftover scroll speed when shown; the position is kept.
void CKrQuiPartyMiniList::Show(int32_t on, int32_t immediate, int32_t recursive) {
  if (on != 0) velocity = 0.0f;
  CKrQuiWindowBase::Show(on, immediate, recursive);
}

int32_t CKrQuiPartyMiniList::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                    float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  if (IsActive() == 0) return result;
  ScrollStep();
  // Shifts the row so that its last dot ends at the same x: six members start at 0, four at 40,
  // and both end at 100.
  const float x0 = static_cast<float>(120 - 20 * count);
  // The frame moves 20 units for each member width scrolled, the same pitch as the dots. The width
  // check avoids a division by zero while memberWidth is unset.
  if (CKrQuiWindowBase* frame = FindByName("DOTFRAME", 0)) {
    if (count < 4)
      HideNow(frame);
    else if (memberWidth > 0.0f)
      frame->params.x = position / memberWidth * 20.0f + x0;
  }
  if (count < 4) {
    for (const char* dot : kDots) HideNow(FindByName(dot, 0));
  } else if (scene != nullptr) {
    float x = x0;
    // Dots follow the party order while each keeps its member's name, so a swap in the order moves
    // the dots too.
    for (int32_t word : scene->PartyOrder) {
      if (word <= 0 || word > kPartyColumns) continue;
      if (CKrQuiWindowBase* dot = FindByName(kDots[word - 1], 0)) dot->params.x = x;
      x += 20.0f;
    }
  }
  return result;
}

// One scroll step: input sets the velocity, the velocity moves the position, and the ends pull it
// back. Leaving early below four members also keeps count - 3 at 1 or more, which the clamp needs.
void CKrQuiPartyMiniList::ScrollStep() {
  if (count < 4) return;
  if (WindowPointerMode()) {
    // The page follows the dragged position, so paging by key later starts from the nearest page.
    if (memberWidth > 0.0f) page = static_cast<int32_t>(std::lround(position / memberWidth));
    const TouchGesture* gesture = WindowGesture();
    // Only a drag that began inside the drag rectangle scrolls, wherever it has moved since.
    if (gesture != nullptr && gesture->GetDragState() != kGestureIdle && gesture->dragStartX > dragLeft &&
        gesture->dragStartX < dragRight && gesture->dragStartY > dragTop && gesture->dragStartY < dragBottom) {
      float dx = 0.0f;
      float dy = 0.0f;
      gesture->GetDragDelta(&dx, &dy);
      // Half the old speed is kept and the drag is subtracted, so the content follows the finger:
      // dragging left raises the position.
      velocity = velocity * 0.5f - dx;
    }
  } else {
    if (IsActionRepeat("PageR", 0))
      ++page;
    else if (IsActionRepeat("PageL", 0))
      --page;
    page = std::clamp(page, 0, count - 3);
    const float target = static_cast<float>(page) * memberWidth;
    // Eases by a fifth of the remaining distance, but by at least 0.1 so that it arrives: 100 left
    // gives a step of 20, while 0.3 left gives 0.06, raised to 0.1.
    float step = (target - position) * 0.2f;
    if (step != 0.0f && std::fabs(step) < 0.1f) step = step > 0.0f ? 0.1f : -0.1f;
    const float next = position + velocity + step;
    // The product is zero or negative when the next position would reach or pass the target, or
    // when it is already there; it then snaps instead of swinging around it.
    if ((target - next) * (target - position) <= 0.0f) {
      position = target;
      velocity = 0.0f;
    } else if (step != 0.0f) {
      velocity = step;
    }
  }
  if (velocity != 0.0f) {
    position += velocity * static_cast<float>(GetFrameStep());
    velocity = StepScale(velocity, 0.9f);
  }
  // The furthest position leaves three members in view: with five members it is two member widths.
  const float last = static_cast<float>(count - 3) * memberWidth;
  // Past either end the velocity is steered back in proportion to the overshoot: at -50 it heads
  // for +10. Within 0.1 of the end it snaps and stops.
  if (position < 0.0f) {
    velocity = StepTowards(velocity, 0.75f, -0.2f * position);
    if (position > -0.1f) position = velocity = 0.0f;
  } else if (position > last) {
    velocity = StepTowards(velocity, 0.75f, (position - last) * -0.2f);
    if (position - last < 0.1f) {
      position = last;
      velocity = 0.0f;
    }
  }
}

// ---- the party menu ------------------------------------------------------------------

void CKrQuiPartyMenu::Refresh() {
  // The columns are rebuilt from the scene, so a queued press or a pick from before is dropped
  // with them.
  if (auto* list = dynamic_cast<CKrQuiPartyList*>(FindByName("PARTYLIST", 0))) list->BuildPartyList(1, nullptr);
  pendingPart = -1;
  pendingState = 0;
  picked = nullptr;
  CKrQuiWindowBase::Refresh();
}

int32_t CKrQuiPartyMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                float clipTop, float clipRight, float clipBottom, int32_t extra) {
  // A queued press survives these early returns and runs once the menu updates again.
  if (drawPending != 0 || (WindowGameState() & kWindowStateFrozen) != 0) return 0;
  const bool ranPending = pendingPart != -1;
  if (ranPending) {
    if (CKrQuiWindowBase* part = FindById(pendingPart)) part->SetFocused(1, 0);
    // Parts 112 to 117 are the six columns; a press on another part only gives it the focus.
    if (pendingState == kDecide && pendingPart >= kFirstColumnPart && pendingPart < kFirstColumnPart + kPartyColumns)
      PickColumn(pendingPart);
    pendingPart = -1;
  }
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Keys are not read in the frame that ran a queued press, so one press cannot lead straight into
  // another. Back acts at once, while Enter is queued for the focused part.
  if (!ranPending && !WindowPointerMode() && CanAcceptInput()) {
    if (IsActionRepeat("Back", 0)) {
      OnExitBtn(kDecide);
    } else if (IsActionRepeat("Enter", 0) && focus != nullptr) {
      pendingPart = focus->params.partId;
      pendingState = kDecide;
    }
  }
  // The focus is set again every frame, so the pick and the status frames stay lit wherever the
  // cursor goes.
  if (picked != nullptr) picked->SetFocused(1, 0);
  for (int32_t i = 0; i < kPartyColumns; ++i) {
    if (CKrQuiWindowBase* frame = StatusFrame(this, i)) frame->SetFocused(1, 0);
  }
  TickSelection(0);
  return result;
}

CKrQuiWindowBase* CKrQuiPartyMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  if (IsVisible() == 0) return nullptr;
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  // Part 1 is the exit button and acts at once. Other parts are queued, and a later event before
  // the next Update replaces the earlier one.
  const int32_t part = TouchedPartId(hit, regionId, value);
  if (part == 1) {
    OnExitBtn(static_cast<int32_t>(state));
  } else if (part >= 0) {
    pendingPart = part;
    pendingState = static_cast<int32_t>(state);
  }
  return hit;
}

// Backs out one stage at a time: with a column picked it only cancels the pick, otherwise it
// closes the menu. The Back key comes here too, so it does nothing while the exit button refuses
// input.
void CKrQuiPartyMenu::OnExitBtn(int32_t state) {
  CKrQuiWindowBase* exit = FindByName("EXITBTN", 0);
  if (exit == nullptr || !exit->CanAcceptInput()) return;
  exit->SetFocused(1, 0);
  if (state != kDecide) return;
  PlayWindowSound(kSoundBack);
  if (picked == nullptr) {
    RequestClose();
    return;
  }
  // The focus returns to the column that was picked, but only if there was a focus to move.
  if (focus != nullptr) focus = picked;
  picked->SetEnabled(1, 0, 0);
  picked = nullptr;
  pendingPart = -1;
}

// The windows' own positions are not changed. The caller exchanges their contents, and each window
// then glides from the other's rectangle and alpha back to its own place, which looks like the two
// changing seats.
void CKrQuiPartyMenu::SwapWindowPlaces(CKrQuiWindowBase* a, CKrQuiWindowBase* b) {
  float ra[4];
  float rb[4];
  ScreenRect(a, ra);
  ScreenRect(b, rb);
  const float alphaA = a->GetAlpha();
  const float alphaB = b->GetAlpha();
  std::copy(rb, rb + 4, a->moveFrom);
  std::copy(ra, ra + 4, b->moveFrom);
  a->moveFromAlpha = alphaB;
  b->moveFromAlpha = alphaA;
  a->moveProgress = 0.0f;
  b->moveProgress = 0.0f;
}

void CKrQuiPartyMenu::PickColumn(int32_t partId) {
  CKrQuiWindowBase* column = FindById(partId);
  if (picked == nullptr) {
    if (column == nullptr) return;
    picked = column;
    // The picked column is disabled and the focus steps to the right, ready for the second choice.
    column->SetEnabled(0, 0, 0);
    if (focus != nullptr) MoveFocusSpatial(1.0f, 0.0f);
    return;
  }
  // Choosing the picked column again changes nothing and leaves the pick standing.
  if (column == nullptr || column == picked) return;
  auto* view1 = dynamic_cast<CKrQuiChara2DView*>(picked->FindByName("CHARA2DVIEW", 0));
  auto* view2 = dynamic_cast<CKrQuiChara2DView*>(column->FindByName("CHARA2DVIEW", 0));
  auto* list = dynamic_cast<CKrQuiPartyList*>(FindByName("PARTYLIST", 0));
  GameMain* scene = Scene();
  if (view1 == nullptr || view2 == nullptr || list == nullptr || scene == nullptr) return;
  const int32_t m1 = view1->member;
  const int32_t m2 = view2->member;

  int32_t order[kPartyColumns];
  list->GetMembers(order);
  // Tries the swap on the first three columns before touching anything: at least one of them must
  // have 1 HP or more. With members 0, 1 and 3 fallen, swapping 2 in the trio for 3 outside it is
  // refused. Empty columns do not count as standing.
  bool standing = false;
  for (int32_t place = 0; place < kTrio && !standing; ++place) {
    int32_t m = order[place];
    if (m == m1)
      m = m2;
    else if (m == m2)
      m = m1;
    standing = m >= 0 && Hp(scene, m) >= 1.0f;
  }
  if (!standing) {
    // The pick is kept after a refusal, so another partner can be chosen.
    PlayWindowSound(kSoundRefused);
    scene->ShowSystemDialog(GetText(kSwapRefusedText), nullptr, nullptr, 0, 0, 7, 1, 0, 10, 0, 0, 0);
    return;
  }

  SwapWindowPlaces(picked, column);
  view1->SetChara(m2, view1->greyed);
  view2->SetChara(m1, view2->greyed);
  view1->LoadPicture();
  view2->LoadPicture();
  CKrQuiWindowBase* status1 = StatusFrame(this, ColumnOf(picked));
  CKrQuiWindowBase* status2 = StatusFrame(this, ColumnOf(column));
  auto* st1 = status1 != nullptr ? dynamic_cast<CKrQuiLargeCharaStatusWnd*>(status1->FindByName("STWINDOW", 0))
                                 : nullptr;
  auto* st2 = status2 != nullptr ? dynamic_cast<CKrQuiLargeCharaStatusWnd*>(status2->FindByName("STWINDOW", 0))
                                 : nullptr;
  if (status1 != nullptr && status2 != nullptr) SwapWindowPlaces(status1, status2);
  if (st1 != nullptr && st2 != nullptr) std::swap(st1->member, st2->member);
  picked->SetEnabled(1, 0, 0);
  picked = nullptr;

  // The views now hold the swapped members, so this second read gives the new order.
  list->GetMembers(order);
  // Taken before SetActiveTrio, since the comparison below needs the leader from before the
  // change.
  const int32_t oldLeader = scene->ActiveParty[0];
  const int32_t trio[kTrio] = {order[0], order[1], order[2]};
  scene->SetActiveTrio(trio, 0);
  if (scene->ActiveParty[0] != oldLeader) ChangeLeader();
  // Back to words of id + 1; an empty column's -1 becomes 0, which BuildPartyList skips.
  for (int32_t i = 0; i < kPartyColumns; ++i) scene->PartyOrder[i] = order[i] + 1;
  if (st1 != nullptr) SetBelt(st1, scene, st1->member);
  if (st2 != nullptr) SetBelt(st2, scene, st2->member);
  PlayWindowSound(kSoundOrderChanged);
}

// Settles the new leader on the ground and brings the camera to them within this one call, by
// running several movement and camera steps in a row. It must follow SetActiveTrio, so that
// GetLeaderChar gives the new leader.
void CKrQuiPartyMenu::ChangeLeader() {
  GameMain* scene = Scene();
  CCharMgr* leader = scene != nullptr ? scene->GetLeaderChar() : nullptr;
  if (leader == nullptr) return;
  for (int32_t i = 0; i < 3; ++i) leader->MoveVertical();
  leader->UpdateGroundPoint(1);
  leader->UpdateCameraFraming(1);
  scene->camera.SetFollowPoint(leader->GetPos(), leader);
  for (int32_t i = 0; i < 6; ++i) scene->camera.Calc(0, 1);
  leader->motion.grounded = 1;
}

void CKrQuiPartyMenu::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  // The base draws first so that the marker lies over the columns.
  CKrQuiWindowBase::Draw(graphics, tex, text);
  CGame* game = GetWindowGame();
  if (picked == nullptr || game == nullptr || game->texMgr == nullptr || game->global == nullptr) return;
  // The pick marker: 96 x 96 from the menu texture, 24 left of the pick's
  // centre and 24 above its top, in the 960-wide layout space.
  const MenuUnitsScope units;
  float r[4];
  ScreenRect(picked, r);
  // A pick at x 200 and 320 wide has its centre at 360, so the marker spans 336 to 432.
  const auto left = static_cast<int16_t>(std::lround((r[0] + r[2]) * 0.5f - 24.0f));
  const auto top = static_cast<int16_t>(std::lround(r[1] - 24.0f));
  SpriteVertex20 pair[2];
  SetRectVertexPair(pair, left, top, static_cast<int16_t>(left + 96), static_cast<int16_t>(top + 96), 0, 255, 255,
                    255, AlphaByte(1.0f), kMarkerTexels[0], kMarkerTexels[1], kMarkerTexels[2], kMarkerTexels[3]);
  game->texMgr->DrawSprites20Tinted(game->global->system_textures[kTexMenuCommon], pair, 1, kPrimRectangles,
                                    0xFFFFFFFFu);
}

// ---- the three small windows ---------------------------------------------------------------

int32_t CKrQuiPartyAbility::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                   float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  GameMain* scene = Scene();
  CKrQuiWindowBase* text = FindByName("PARTYABILITY_ABILITY", 0);
  // Varieties 0 to 2 select the three texts; any other value leaves the text as it was.
  if (scene != nullptr && text != nullptr && scene->partyVariety >= 0 && scene->partyVariety < 3)
    text->SetText(GetText(kTrioTexts[scene->partyVariety]));
  return CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
}

int32_t CKrQuiPlayTime::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                               float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  GameMain* scene = Scene();
  CKrQuiWindowBase* text = FindByName("PLAYTIME_TIME", 0);
  // The text is set before the base Update, so the window updates with this frame's time.
  if (scene != nullptr && text != nullptr) {
    uint32_t h = 0;
    uint32_t m = 0;
    uint32_t s = 0;
    scene->GetPlayTimeHMS(&h, &m, &s);
    char line[32];
    FormatPlayTime(line, sizeof line, h, m, s);
    text->SetText(line);
  }
  return CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
}

int32_t CKrQuiMoney::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                            float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  GameMain* scene = Scene();
  CKrQuiWindowBase* text = FindByName("MONEY_GOLD", 0);
  if (scene != nullptr && text != nullptr) {
    // The format is data: the bounded formatter takes the one number only.
    char line[64];
    StrFormat(line, GetText(kMoneyFormatText), scene->PartyMoney);
    text->SetText(line);
  }
  return CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
}

// The numbers are the class ids the menu factory knows these windows by. The status classes are
// registered along with them, as the party list looks for their windows among its children.
void RegisterPartyClasses() {
  RegisterMenuClass(2, &MakeMenuClass<CKrQuiPartyAbility>);
  RegisterMenuClass(3, &MakeMenuClass<CKrQuiPlayTime>);
  RegisterMenuClass(4, &MakeMenuClass<CKrQuiMoney>);
  RegisterMenuClass(6, &MakeMenuClass<CKrQuiPartyMenu>);
  RegisterMenuClass(7, &MakeMenuClass<CKrQuiPartyList>);
  RegisterMenuClass(8, &MakeMenuClass<CKrQuiPartyMiniList>);
  RegisterCharaStatusClasses();
}
