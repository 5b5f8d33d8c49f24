// Focus, cursor and pointer input of the window base class, and the input
// reads that many menus share.
#include <cmath>
#include <cstdlib>

#include "game/scene/game.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "ui/menu_window.h"
#include "ui/window_game.h"
#include "ui/window_tick.h"

namespace {

constexpr int32_t kCursorSound = 2;
// Has to exceed the buttons' coordinates by far, so that a start point this far back has all of
// them ahead of it.
constexpr float kFar = 100000.0f;
// Lies well above the scores the far start gives, which come to about 100000 * 10 = 1,000,000.
constexpr float kNoScore = 100000000.0f;
constexpr float kDiagonal = 0.70710677f;
constexpr int32_t kMinimapPadButton = 57;
constexpr int32_t kWheelNotch = 120;
constexpr float kWheelUnits = 40.0f;
constexpr float kWheelKeep = 0.3f;
constexpr float kZoomKeys = 0.8f;

bool IsButton(const CKrQuiWindowBase* w) { return w->params.buttonNo > 0; }

// Where the spatial search measures a button from.
void AnchorOf(const CKrQuiWindowBase* w, float* x, float* y) {
  *x = w->GetX() + w->params.x + w->params.scrollX + w->params.anchorX;
  *y = w->GetY() + w->params.y + w->params.scrollY + w->params.anchorY;
}

// The direction of the first direction action that fires this tick; false
// when none does.
bool CursorDirection(float* dx, float* dy) {
  static constexpr struct {
    const char* key;
    const char* stick;
    float x, y;
  } kDirections[] = {
      {"Right", "LS_R", 1.0f, 0.0f},
      {"Left", "LS_L", -1.0f, 0.0f},
      {"Up", "LS_U", 0.0f, -1.0f},
      {"Down", "LS_D", 0.0f, 1.0f},
  };
  // Table order decides: when Right and Up fire together, Right is returned and Up is dropped for
  // this call.
  for (const auto& d : kDirections) {
    if (IsActionRepeat(d.key, 0) || IsActionRepeat(d.stick, 0)) {
      *dx = d.x;
      *dy = d.y;
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- the focus ---------------------------------------------------------------------

CKrQuiWindowBase* CKrQuiWindowBase::FindFocused() {
  // Depth first, each button tested before its own subtree, so the first marked one wins. Windows
  // that are not buttons are still searched inside.
  for (int32_t i = 0; i < childCount; ++i) {
    CKrQuiWindowBase* c = children[i];
    if (c == nullptr) continue;
    if (IsButton(c) && c->GetFocusCount() != 0) return c;
    if (CKrQuiWindowBase* found = c->FindFocused()) return found;
  }
  return nullptr;
}

// Must keep the same walk and the same test as GetFocusable, because MoveFocusSpatial uses this
// count as the bound for its indexes. A child that takes no input itself still has its descendants
// counted.
int32_t CKrQuiWindowBase::FocusableCount() {
  int32_t n = 0;
  for (int32_t i = 0; i < childCount; ++i) {
    CKrQuiWindowBase* c = children[i];
    if (c == nullptr) continue;
    if (IsButton(c) && c->CanAcceptInput()) ++n;
    n += c->FocusableCount();
  }
  return n;
}

// Button n in depth-first order, or null past the last. The recursion passes one shared counter
// down, so numbering runs on across subtrees: with two buttons inside the first child and one in
// the second, n = 2 finds the latter. Outside callers pass null to start from 0.
CKrQuiWindowBase* CKrQuiWindowBase::GetFocusable(int32_t n, int32_t* counter) {
  int32_t own = 0;
  int32_t* counted = counter != nullptr ? counter : &own;
  for (int32_t i = 0; i < childCount; ++i) {
    CKrQuiWindowBase* c = children[i];
    if (c == nullptr) continue;
    if (IsButton(c) && c->CanAcceptInput()) {
      if (*counted == n) return c;
      ++*counted;
    }
    if (CKrQuiWindowBase* found = c->GetFocusable(n, counted)) return found;
  }
  return nullptr;
}

void CKrQuiWindowBase::TickSelection(int32_t recursive) {
  // Runs at most once per Update, since focusTick remembers the updateCount already handled; a
  // second call would count the marks down twice.
  if (IsVisible() == 0 || updateCount == focusTick) return;
  focusTick = updateCount;
  for (int32_t i = 0; i < childCount; ++i) {
    CKrQuiWindowBase* c = children[i];
    if (c == nullptr) continue;
    if (c->focusCount > 0) --c->focusCount;
    if (c->focusCount == 0) c->SetFocused(0, 0);
    if (recursive != 0) c->TickSelection(recursive);
  }
}

void CKrQuiWindowBase::MoveCursor() {
  if (focusEnabled == 0 || IsActive() == 0) return;
  if (WindowPointerMode()) {
    // The focus follows the marked button; no cursor, no mark.
    if (CKrQuiWindowBase* marked = FindFocused()) focus = marked;
    return;
  }
  float dx = 0.0f;
  float dy = 0.0f;
  if (CursorDirection(&dx, &dy)) {
    MoveFocusSpatial(dx, dy);
  } else if (focus == nullptr) {
    MoveFocusSpatial(kDiagonal, kDiagonal);  // the button nearest the top-left
  }
  // The mark is renewed on each call because TickSelection counts it down; without this the
  // focused button would lose it after a few ticks.
  if (focus != nullptr) {
    cursorShown = 1;
    focus->SetFocused(1, 0);
  }
}

// Moves the focus to the best button in the direction, a unit vector. Each candidate's offset is
// split into a distance along the direction and one sideways, and the lowest score wins. Without a
// focus both searches start at the same far point, so Right picks about the leftmost button.
void CKrQuiWindowBase::MoveFocusSpatial(float dx, float dy) {
  const int32_t n = FocusableCount();
  float px = -kFar * dx;
  float py = -kFar * dy;
  float ax = px;
  float ay = py;
  if (focus != nullptr) {
    AnchorOf(focus, &px, &py);
    ax = px - kFar * dx;
    ay = py - kFar * dy;
  }
  // Ahead of the focus, sideways offset weighed heavily; and from far
  // behind it, which wraps round at the last button.
  const float k1 = focus != nullptr ? 0.1f : 0.000001f;
  const float k2 = focus != nullptr ? 0.0001f : 0.000001f;
  const float nx = dy;
  const float ny = -dx;
  CKrQuiWindowBase* ahead = nullptr;
  CKrQuiWindowBase* wrapped = nullptr;
  float bestAhead = kNoScore;
  float bestWrapped = kNoScore;
  for (int32_t i = 0; i < n; ++i) {
    CKrQuiWindowBase* c = GetFocusable(i, nullptr);
    // The focus itself is no candidate, so a lone focused button keeps the focus and no sound
    // plays.
    if (c == nullptr || c == focus || !c->CanAcceptInput()) continue;
    float qx = 0.0f;
    float qy = 0.0f;
    AnchorOf(c, &qx, &qy);
    const float along = dx * (qx - px) + dy * (qy - py);
    const float side = std::fabs(nx * (qx - px) + ny * (qy - py));
    // With a focus, a button 100 ahead and in line scores 100 * 10 = 1000, while one 50 ahead but
    // 200 aside scores 50 * (20 + 10) = 1500 and loses.
    const float score = std::fabs(along) * (side * k1 + 10.0f);
    const float along2 = dx * (qx - ax) + dy * (qy - ay);
    const float side2 = std::fabs(nx * (qx - ax) + ny * (qy - ay));
    // From 100000 behind, the furthest button back wins: with the focus at x = 500 and Right
    // pressed, one at 100 scores 996000 and one at 300 scores 998000.
    const float score2 = std::fabs(along2) * (side2 * k2 + 10.0f);
    // Strictly ahead, so buttons level with the focus are left out; on equal scores the first in
    // tree order stays.
    if (along > 0.0f && score < bestAhead) {
      bestAhead = score;
      ahead = c;
    }
    if (along2 > 0.0f && score2 < bestWrapped) {
      bestWrapped = score2;
      wrapped = c;
    }
  }
  CKrQuiWindowBase* next = ahead != nullptr ? ahead : wrapped;
  if (next == nullptr) return;
  const CKrQuiWindowBase* before = focus;
  focus = next;
  // The first placement of the focus is silent; only a move from one button to another sounds.
  if (before != nullptr && before != next) {
    PlayWindowSound(kCursorSound);
  }
}

void CKrQuiWindowBase::SetFocusByName(const char* name) {
  if (focusEnabled != 0) focus = FindByName(name, 0);
}

void CKrQuiWindowBase::ClearFocus() {
  if (focusEnabled == 0) return;
  focus = nullptr;
  cursorShown = 0;
}

// Drawing uses up cursorShown, so the cursor shows again only after another MoveCursor has set it.
void CKrQuiWindowBase::DrawFocusCursor() {
  if (focusEnabled == 0) return;
  if (!WindowPointerMode() && cursorShown != 0 && focus != nullptr) focus->DrawCursor();
  cursorShown = 0;
}

// ---- pointer hits ----------------------------------------------------------------

CKrQuiWindowBase* CKrQuiWindowBase::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  CKrQuiWindowBase* hit = nullptr;
  // The region id alone picks the owner here; event, state and value are merely handed down to the
  // children.
  if (CanAcceptInput() && params.partId > 0 && regionId == TouchRegionId()) hit = this;
  // The last owner in tree order wins, should the region counter have
  // wrapped and two windows share the id.
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] == nullptr) continue;
    if (CKrQuiWindowBase* r = children[i]->OnPointer(regionId, event, state, value)) hit = r;
  }
  return hit;
}

// ---- shared input reads -------------------------------------------------------------

float MenuZoomAxis() {
  // The stick goes before the keys: they count only while its reading is under 0.001, and then
  // give a fixed 0.8 either way.
  const float stick = -GetRightStickY(0);
  if (std::fabs(stick) >= 0.001f) return stick;
  if (IsActionHeld("ZoomIn", 0)) return kZoomKeys;
  if (IsActionHeld("ZoomOut", 0)) return -kZoomKeys;
  return stick;
}

bool MenuMinimapTrigger() { return IsPadButtonTrigger(kMinimapPadButton, 0) || IsActionKeyTrigger("Minimap", 0); }

bool MenuWheelScroll(float* value) {
  const int32_t wheel = GetMouseWheel();
  if (wheel == 0) return false;
  // The integer division counts whole notches: 300 gives 2 and a target of 80, -240 gives -80.
  // Without wheel movement the value is left untouched.
  const auto target = static_cast<float>(wheel / kWheelNotch) * kWheelUnits;
  *value = StepTowards(*value, kWheelKeep, target);
  return true;
}
