// The window base class: its parameter block, the fade rule, its life from
// Create to Release, its states, children and names. The per-tick step is in
// window_tick.cpp, focus and pointer input in window_focus.cpp, drawing in
// window_draw.cpp.
#include "ui/menu_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "input/touch_panel.h"
#include "input/touch_region.h"
#include "ui/ui_pools.h"
#include "ui/window_game.h"
#include "ui/window_pool.h"

// Group number for the next window that registers a touch region. RegisterTouchRegion hands it out
// and wraps it from 500 back to 0, so a group comes round again after 501 registrations.
int32_t WindowRegionCounter = 0;

namespace {

constexpr const char* kChildTag = "CKQWBchild";

// The rectangle a window's region has until its first update places it.
constexpr float kRegionOffScreen = -100.0f;

// Does no bounds check: callers test WindowPool.items for null and keep i below WindowPool.count.
CKrQuiWindowBase* PoolWindow(uint32_t i) { return static_cast<CKrQuiWindowBase*>(WindowPool.items[i]); }

// A state and its fade by the fade rule. Turning a state off or on without
// `immediate` reverses the fade so that its strength does not jump; a request
// for the state already held changes nothing.
void SetFadedState(int32_t* state, float* fade, int32_t on, int32_t immediate) {
  if (immediate != 0) {
    *state = on != 0 ? 1 : 0;
    *fade = on != 0 ? kWindowFadeOn : 0.0f;
    return;
  }
  if (on == 0) {
    // Strength is symmetric about 5, so mirroring the fade keeps it. Turned off at 3 (strength
    // 0.6), the fade becomes 7, which is also 0.6, and then runs on towards 10.
    if (*state != 0) {
      *fade = kWindowFadeOff - *fade;
      *state = 0;
    }
    return;
  }
  if (*state == 0) {
    // A fade of 0 stays 0 and is not mirrored to 10: StepWindowFade takes 5 or more as fully on,
    // so a fade of 10 would skip the whole fade-in.
    if (*fade > 0.0f) *fade = kWindowFadeOff - *fade;
    *state = 1;
  }
}

}  // namespace

// ---- parameter blocks and the fade rule -----------------------------------------

void InitWndParams(WindowParams* params) {
  std::memset(params, 0, sizeof *params);
  params->clipLeft = params->clipTop = -kWindowNoClip;
  params->clipRight = params->clipBottom = kWindowNoClip;
  params->fillColour = params->outlineColour = params->textColour = 0xFFFFFFFFu;
  params->textSize = params->textScale = 1.0f;
}

uint32_t WindowNameHash(const char* name) {
  // An empty name hashes to 0. For "AB" the hash is 65 after the first letter, then 65 * 8 + 66 =
  // 586. Characters from 0x80 up count as negative, and the casts make that the same whether or
  // not plain char is signed.
  uint32_t hash = 0;
  for (const char* c = name; *c != '\0'; ++c)
    hash = ((hash << 3) | (hash >> 29)) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
  return hash;
}

void SetName(WindowParams* params, const char* name) {
  std::memset(params->name, 0, sizeof params->name);
  // strncpy writes no terminator when it cuts a name at 31 characters; the cleared last byte
  // supplies it. The hash below is taken from the stored, cut name so that the two agree.
  if (name != nullptr) std::strncpy(params->name, name, kWindowNameChars);
  params->nameHash = WindowNameHash(params->name);
}

float StepWindowFade(float fade, bool on, float step) {
  // An on fade at 5 or above settles at exactly 5, so a step larger than the rest of the way
  // cannot overshoot.
  if (on) return fade < kWindowFadeOn ? std::min(fade + step, kWindowFadeOn) : kWindowFadeOn;
  // While off, a fade in 5..10 climbs to 10 and the next step returns it to 0. A fade below 5
  // drops to 0 at once, which is why the setters mirror it when they turn a state off.
  if (fade >= kWindowFadeOn && fade < kWindowFadeOff) return std::min(fade + step, kWindowFadeOff);
  return 0.0f;
}

float WindowFadeStrength(float fade) { return (kWindowFadeOn - std::fabs(kWindowFadeOn - fade)) / kWindowFadeOn; }

// ---- memory ---------------------------------------------------------------------

void* CKrQuiWindowBase::operator new(std::size_t size) noexcept { return WindowPoolAlloc(size); }

void CKrQuiWindowBase::operator delete(void* memory) { WindowPoolFree(memory); }

CKrQuiWindowBase::~CKrQuiWindowBase() {
  // A slot of a live parent must not lead here again.
  if (CKrQuiWindowBase* p = LiveParent()) p->ForgetChild(this);
  // The pool is searched instead of the child array, because a window can still name this one as
  // parent after Release freed the array or AllocChildren dropped its slot. The same pass clears
  // focus pointers to this window.
  for (uint32_t i = 0; WindowPool.items != nullptr && i < WindowPool.count; ++i) {
    CKrQuiWindowBase* w = PoolWindow(i);
    if (w == this) continue;
    if (w->parent == this) {
      w->parent = nullptr;
      w->parentDestroyed = 1;
    }
    if (w->focus == this) w->focus = nullptr;
  }
  // Deleted without its release: what the release gives back goes here.
  if (children != nullptr) MemFree(children);
  children = nullptr;
  childCount = 0;
  // Release sets created to 0, so a region it has already removed is not removed again here. By
  // then the same id may belong to another window.
  if (created != 0 && params.partId > 0) ::RemoveTouchRegion(TouchRegionId());
}

void CKrQuiWindowBase::ForgetChild(const CKrQuiWindowBase* child) {
  for (int32_t i = 0; children != nullptr && i < childCount; ++i) {
    // The slot is emptied but not closed up, so the other children keep their indices.
    if (children[i] == child) children[i] = nullptr;
  }
}

// ---- life -----------------------------------------------------------------------

void CKrQuiWindowBase::Reset() {
  // A child array held without a release would be lost.
  if (children != nullptr) MemFree(children);
  const int32_t keepFocusEnabled = focusEnabled;
  const int32_t keepUserWord = userWord;
  const float keepAlpha = alpha;
  // Assigning through the base record restores its default member values, such as texture -1 and
  // moveProgress -1. It also clears parent, so a window has to be created before SetChild places
  // it, or its link upwards is lost.
  static_cast<WindowRecord&>(*this) = WindowRecord{};
  std::memset(&params, 0, sizeof params);
  focusEnabled = keepFocusEnabled;
  userWord = keepUserWord;
  alpha = keepAlpha;
}

void CKrQuiWindowBase::Create(const WindowParams* block) {
  // Release needs the old params to find the old touch region, so it runs before Reset clears
  // them. For the same reason block must not point at this window's own params: they would be zero
  // before the copy.
  if (created != 0) Release(0);
  Reset();
  params = *block;
  // Comes after the copy because it reads partId and replaces the block's regionGroup with a fresh
  // group.
  RegisterTouchRegion();
  created = 1;
}

void CKrQuiWindowBase::Release(int32_t recursive) {
  if (childCount > 0) {
    if (recursive != 0) {
      for (int32_t i = 0; i < childCount; ++i) {
        // The children go first, while the array that lists them still exists. Their parent
        // pointers are left alone; the destructor deals with those.
        if (children[i] != nullptr) children[i]->Release(recursive);
      }
    }
    MemFree(children);
  }
  childCount = 0;
  children = nullptr;
  if (params.partId > 0) ::RemoveTouchRegion(TouchRegionId());
  focus = nullptr;
  cursorShown = 0;
  created = 0;
}

int32_t CKrQuiWindowBase::TouchRegionId() const {
  // Group 2 with partId 5 gives 20000 + 2 * 338 + 5 = 20681. Ids of different groups stay apart as
  // long as partId is at most 338.
  return kWindowRegionBase + params.regionGroup * kWindowRegionStride + params.partId;
}

void CKrQuiWindowBase::RegisterTouchRegion() {
  // A window without a positive partId gets no region and uses up no group.
  if (params.partId <= 0) return;
  params.regionGroup = WindowRegionCounter;
  WindowRegionCounter = WindowRegionCounter + 1 >= kWindowRegionGroups ? 0 : WindowRegionCounter + 1;
  const int32_t id = TouchRegionId();
  ::AddTouchRegion(id);
  // The add is checked by looking the id up; if the region is not there, the window goes on
  // without one.
  if (::FindTouchRegion(id) == nullptr) return;
  TouchRegionDesc desc{};
  desc.id = id;
  desc.group = params.buttonNo;
  desc.x1 = desc.y1 = desc.x2 = desc.y2 = kRegionOffScreen;
  desc.gestures = kGestureDrag;
  ::SetTouchRegion(id, desc);
}

void CKrQuiWindowBase::Refresh() {
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] != nullptr) children[i]->Refresh();
  }
}

void CKrQuiWindowBase::BindParts() {}

void CKrQuiWindowBase::TakeOver(CKrQuiWindowBase* source, int32_t keepSource, int32_t recursive) {
  moveProgress = 0.0f;
  // Read before the source is hidden below, which sets its alpha to 0.
  moveFromAlpha = source->alpha;
  const WindowParams& s = source->params;
  // The start rectangle is stored in absolute menu units, scroll included. With x 100, screenX 20,
  // no scroll and width 200, the glide starts from left 120 and right 320.
  moveFrom[0] = s.x + source->screenX + s.scrollX;
  moveFrom[1] = s.y + source->screenY + s.scrollY;
  moveFrom[2] = moveFrom[0] + s.width;
  moveFrom[3] = moveFrom[1] + s.height;
  // Called while the source is still as it was, so an override can read its state before it
  // disappears.
  OnTakeOver(source);
  if (recursive != 0) {
    // Children are paired by slot index up to the smaller count; the rest start no glide.
    const int32_t n = std::min(childCount, source->childCount);
    for (int32_t i = 0; i < n; ++i) {
      if (children[i] != nullptr && source->children[i] != nullptr)
        children[i]->TakeOver(source->children[i], keepSource, recursive);
    }
  }
  if (keepSource == 0 && (s.takeOverFlags & kTakeOverKeepSource) == 0) {
    // Hides the source without a fade and without touching its children; with recursive set, the
    // paired children were handled above. Its alpha is cleared by hand because it is otherwise not
    // recomputed until its next update.
    source->Show(0, 1, 0);
    source->alpha = 0.0f;
  }
}

void CKrQuiWindowBase::GetParams(WindowParams* out) const { *out = params; }

// The touch region is not registered again, so the block should carry the same partId and
// regionGroup as the current one, as a copy from GetParams does. Otherwise TouchRegionId no longer
// names the registered region.
void CKrQuiWindowBase::SetParams(const WindowParams* block) { params = *block; }

void CKrQuiWindowBase::SetText(const char* value) {
  // Clearing first leaves the last byte zero when strncpy cuts at 255 characters, and makes a null
  // value an empty text. It also means value must not point into params.text.
  std::memset(params.text, 0, sizeof params.text);
  if (value != nullptr) std::strncpy(params.text, value, kWindowTextChars);
}

void CKrQuiWindowBase::OnTakeOver(CKrQuiWindowBase*) {}

void CKrQuiWindowBase::SetAlpha(float value) { alpha = value; }

// Sets flash and leaves alpha as it is.
void CKrQuiWindowBase::SetAlpha2(float value) { flash = value; }

// ---- states ---------------------------------------------------------------------

float CKrQuiWindowBase::GetX() const { return screenX; }
float CKrQuiWindowBase::GetY() const { return screenY; }
float CKrQuiWindowBase::GetAlpha() const { return alpha; }
int32_t CKrQuiWindowBase::IsCreated() const { return created; }
int32_t CKrQuiWindowBase::IsVisible() const { return visible; }
int32_t CKrQuiWindowBase::IsActive() const { return active; }
int32_t CKrQuiWindowBase::GetFocusCount() const { return focusCount; }

bool CKrQuiWindowBase::CanAcceptInput() const {
  // Active and enabled are tested as wanted states, so their fades need not have finished; the
  // fade-in of visible must have.
  return IsActive() != 0 && enabled != 0 && IsFullyShown() && (WindowGameState() & kWindowStateInputLock) == 0;
}

// Stays true through a fade-out, whereas IsFullyShown turns false as soon as visible is cleared.
bool CKrQuiWindowBase::IsShowing() const { return visible != 0 || visibleFade > 0.0f; }

bool CKrQuiWindowBase::IsFullyShown() const { return visible != 0 && visibleFade >= kWindowFadeOn; }

int32_t CKrQuiWindowBase::GetUserState() const { return userWord; }

int32_t CKrQuiWindowBase::GetCloseRequest() const { return closeRequest; }

void CKrQuiWindowBase::ClearDrawn() {
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] != nullptr) children[i]->ClearDrawn();
  }
  drawPending = 0;
}

void CKrQuiWindowBase::SetFocused(int32_t on, int32_t immediate) {
  if (immediate != 0) {
    focusFade = on != 0 ? kWindowFadeOn : 0.0f;
    focusCount = on != 0 ? 2 : 0;
    return;
  }
  if (on != 0) {
    // The fade is mirrored only when the mark goes from off to on. Marking a marked window just
    // renews the count to 2; mirroring again would throw the fade back and forth, 3 to 7 to 3.
    if (CanAcceptInput() && focusCount == 0 && focusFade > 0.0f) focusFade = kWindowFadeOff - focusFade;
    focusCount = 2;
    return;
  }
  if (focusCount != 0) focusFade = kWindowFadeOff - focusFade;
  focusCount = 0;
}

void CKrQuiWindowBase::SetActive(int32_t on, int32_t immediate, int32_t recursive) {
  SetFadedState(&active, &activeFade, on, immediate);
  if (recursive == 0) return;
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] != nullptr) children[i]->SetActive(on, immediate, recursive);
  }
}

void CKrQuiWindowBase::Show(int32_t on, int32_t immediate, int32_t recursive) {
  // Starting to fade in from nothing: a visible pooled window of the same
  // name hands over its place.
  if (immediate == 0 && on != 0 && visible == 0 && visibleFade <= 0.0f &&
      (params.takeOverFlags & kTakeOverNoSearch) == 0) {
    for (uint32_t i = 0; WindowPool.items != nullptr && i < WindowPool.count; ++i) {
      CKrQuiWindowBase* w = PoolWindow(i);
      if (w == this || (w->params.takeOverFlags & kTakeOverNever) != 0 || w->visible == 0) continue;
      // The hash is a quick filter and strcmp settles collisions. Two empty names match as well,
      // so the take-over flags are what keeps unnamed windows from replacing each other.
      if (w->params.nameHash != params.nameHash || std::strcmp(w->params.name, params.name) != 0) continue;
      // The first match in pool order wins. This runs before the state below changes, and children
      // shown recursively make their own search.
      TakeOver(w, 0, 0);
      break;
    }
  }
  SetFadedState(&visible, &visibleFade, on, immediate);
  if (recursive == 0) return;
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] != nullptr) children[i]->Show(on, immediate, recursive);
  }
}

void CKrQuiWindowBase::SetEnabled(int32_t on, int32_t immediate, int32_t recursive) {
  // The fade that goes with enabled is readyFade.
  SetFadedState(&enabled, &readyFade, on, immediate);
  if (recursive == 0) return;
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] != nullptr) children[i]->SetEnabled(on, immediate, recursive);
  }
}

void CKrQuiWindowBase::MarkForDelete() {
  deleteMark = 1;
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] != nullptr) children[i]->MarkForDelete();
  }
}

void CKrQuiWindowBase::SetUserState(int32_t value) { userWord = value; }

// Just raises the flag that GetCloseRequest returns. Unlike Close it starts no fade and sets no
// delete mark; Reset lowers it.
void CKrQuiWindowBase::RequestClose() { closeRequest = 1; }

void CKrQuiWindowBase::SetTexture(int32_t slot) { texture = slot; }

void CKrQuiWindowBase::Close() {
  Show(0, 0, 1);
  MarkForDelete();
}

int32_t CKrQuiWindowBase::IsPoolUpdated() const { return 1; }

// ---- children and names ------------------------------------------------------------

void CKrQuiWindowBase::AllocChildren(int32_t count) {
  CKrQuiWindowBase** old = children;
  const int32_t oldCount = childCount;
  // The members are emptied before allocating, so a failed allocation leaves a window with no
  // array and a count of 0. The old array is freed in that case too.
  children = nullptr;
  childCount = 0;
  if (count > 0) {
    // The product is formed in 64 bits so that a huge count fails the size test instead of
    // wrapping to a small block.
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(CKrQuiWindowBase*);
    void* block = bytes <= UINT32_MAX ? MemAllocBack(static_cast<uint32_t>(bytes), kChildTag) : nullptr;
    if (block != nullptr) {
      children = static_cast<CKrQuiWindowBase**>(block);
      childCount = count;
      // Growing from 4 to 6 copies slots 0 to 3 and leaves 4 and 5 null. After shrinking, the
      // windows cut off stay in the pool with their parent pointer unchanged.
      for (int32_t i = 0; i < count; ++i) children[i] = i < oldCount && old != nullptr ? old[i] : nullptr;
    }
  }
  if (old != nullptr) MemFree(old);
}

void CKrQuiWindowBase::SetChild(int32_t index, CKrQuiWindowBase* window) {
  // An index outside the array is ignored, so AllocChildren has to make room first.
  if (index < 0 || index >= childCount) return;
  children[index] = window;
  if (window == nullptr) return;
  window->parent = this;
  window->parentDestroyed = 0;
}

int32_t CKrQuiWindowBase::ChildCount() const { return childCount; }

CKrQuiWindowBase* CKrQuiWindowBase::GetChild(int32_t index) const {
  return index >= 0 && index < childCount ? children[index] : nullptr;
}

CKrQuiWindowBase* CKrQuiWindowBase::FindById(int32_t partId) {
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] != nullptr && children[i]->params.partId == partId) return children[i];
  }
  // The second pass descends only after no direct child matched, so a near match beats a deeper
  // one in an earlier slot. The window itself is not tested.
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] == nullptr) continue;
    if (CKrQuiWindowBase* found = children[i]->FindById(partId)) return found;
  }
  return nullptr;
}

CKrQuiWindowBase* CKrQuiWindowBase::FindByName(const char* name, uint32_t hash) {
  if (name == nullptr) return nullptr;
  // Computed once here and passed down, so that the levels below need not hash the name again. A
  // hash given by the caller must come from WindowNameHash, or nothing matches.
  if (hash == 0) hash = WindowNameHash(name);
  for (int32_t i = 0; i < childCount; ++i) {
    const CKrQuiWindowBase* c = children[i];
    if (c != nullptr && c->params.nameHash == hash && std::strcmp(c->params.name, name) == 0) return children[i];
  }
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] == nullptr) continue;
    if (CKrQuiWindowBase* found = children[i]->FindByName(name, hash)) return found;
  }
  return nullptr;
}

CKrQuiWindowBase* CKrQuiWindowBase::GetFocus() const { return focus; }

int32_t CKrQuiWindowBase::GetTexture() const { return texture; }
