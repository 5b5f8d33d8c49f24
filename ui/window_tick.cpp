// The window framework's per-tick services: the window step and the pool's
// pass, and least bodies of the services not built yet, each noting its call
// for the game scene's tests.
#include "ui/window_tick.h"

#include <algorithm>
#include <cmath>

#include "actor/screen_effects.h"
#include "input/touch_region.h"
#include "shell/frame_step.h"
#include "ui/enemy_gauge.h"
#include "ui/head_popup.h"
#include "ui/menu_window.h"
#include "ui/msg_window.h"
#include "ui/script_menu.h"
#include "ui/ui_pools.h"
#include "ui/window_game.h"
#include "ui/window_pool.h"


// ---- the window step -------------------------------------------------------------

namespace {

// The phase runs from 0 to 31, and FocusEffects turns it into a wave that falls from 1 to 0 at
// phase 15 and rises again.
constexpr float kPulsePeriod = 31.0f;
constexpr float kSlideX = 160.0f;  // appear slides
constexpr float kSlideY = 80.0f;
constexpr float kFocusShift = 20.0f;
constexpr float kReadyShiftX = 40.0f;
constexpr float kReadyShiftY = 20.0f;
constexpr float kClipFadeUnits = 40.0f;

// The colour's red, green and blue times the grey (v / 2 + 1 / 2).
void Darken(uint32_t* colour, float v) {
  // Strength 0 gives grey 127, about half brightness; strength 1 gives 255, which leaves the
  // colour as it was.
  const auto g = static_cast<uint32_t>((v * 0.5f + 0.5f) * 255.0f);
  MulColor(colour, 0xFF000000u | g << 16 | g << 8 | g);
}

void Appear(CKrQuiWindowBase& w) {
  const float v = WindowFadeStrength(w.visibleFade);
  const int32_t effect = w.params.appearEffect;
  if (effect == 0) {
    // Effect 0 has no fade: the window keeps full alpha while the strength is above 0 and vanishes
    // once it reaches 0.
    if (v <= 0.0f) w.alpha = 0.0f;
    return;
  }
  if (effect < 1 || effect > 5) return;
  w.alpha *= v;
  if (effect == 1) return;
  // Slides in fast and out slowly.
  const float d = std::pow(1.0f - v, w.IsVisible() != 0 ? 2.0f : 0.5f);
  // Effects 2 to 5 slide as well as fade, from the left, right, top and bottom. At strength 0.5 an
  // appearing window is 0.25 * 160 = 40 units off sideways, a vanishing one about 113.
  switch (effect) {
    case 2: w.screenX -= d * kSlideX; break;
    case 3: w.screenX += d * kSlideX; break;
    case 4: w.screenY -= d * kSlideY; break;
    default: w.screenY += d * kSlideY; break;
  }
}

void Inactive(CKrQuiWindowBase& w) {
  const float v = WindowFadeStrength(w.activeFade);
  if (w.params.inactiveEffect == 1) Darken(&w.colour, v);
  // Neither effect goes below half, so an inactive window stays visible.
  if (w.params.inactiveEffect == 2) w.alpha *= v * 0.5f + 0.5f;
}

void FocusEffects(CKrQuiWindowBase& w) {
  const uint32_t flags = w.params.focusEffects;
  const float v = WindowFadeStrength(w.focusFade);
  const float p = std::fabs(w.pulsePhase - 15.0f) / 15.0f;
  // The curve depends on the direction: at strength 0.25 a window gaining focus has moved 10 of
  // the 20 units, one losing it is only 1.25 away.
  const float shift = std::pow(v, w.GetFocusCount() != 0 ? 0.5f : 2.0f) * kFocusShift;
  // Takes a share of what is left up to 1, as glow may come from the parent: 0.5 inherited, with
  // strength and wave at 1, gives 0.75.
  if ((flags & 0x1) != 0) w.glow += (1.0f - w.glow) * v * (p * 0.3f + 0.2f);
  if ((flags & 0x2) != 0) w.scale *= 1.0f + v * (p * 0.05f + 0.05f);
  if ((flags & 0x4) != 0) w.outline += (1.0f - w.outline) * v * (p * 0.5f + 0.5f);
  if ((flags & 0x10) != 0) w.screenX -= shift;
  if ((flags & 0x20) != 0) w.screenX += shift;
  if ((flags & 0x40) != 0) w.screenY -= shift;
  if ((flags & 0x80) != 0) w.screenY += shift;
}

void ReadyEffects(CKrQuiWindowBase& w) {
  const uint32_t flags = w.params.readyEffects;
  const float v = WindowFadeStrength(w.readyFade);
  // The offset shrinks to 0 as the window becomes ready, so a ready window rests at its normal
  // place.
  const float away = std::pow(1.0f - v, w.CanAcceptInput() ? 2.0f : 0.5f);
  if ((flags & 0x1) != 0) Darken(&w.colour, v);
  if ((flags & 0x8) != 0) {
    // Red is kept while green and blue follow the strength, so a window that is not ready turns
    // red.
    const auto gb = static_cast<uint32_t>(v * 255.0f);
    MulColor(&w.colour, 0xFFFF0000u | gb << 8 | gb);
  }
  // The flags combine: with both alpha flags set, strength 0.5 gives 0.75 * 0.5 = 0.375.
  if ((flags & 0x2) != 0) w.alpha *= v * 0.5f + 0.5f;
  if ((flags & 0x4) != 0) w.alpha *= v;
  if ((flags & 0x10) != 0) w.screenX -= away * kReadyShiftX;
  if ((flags & 0x20) != 0) w.screenX += away * kReadyShiftX;
  if ((flags & 0x40) != 0) w.screenY -= away * kReadyShiftY;
  if ((flags & 0x80) != 0) w.screenY += away * kReadyShiftY;
}

// How much of a window still shows whose rectangle sticks out of the clip
// rectangle: it fades out over 40 units.
float ClipFade(float left, float top, float right, float bottom, float clipLeft, float clipTop, float clipRight,
               float clipBottom) {
  // The edge sticking out furthest decides, as the factors are not multiplied: 10 units out gives
  // 0.75, 40 or more gives 0.
  float f = 1.0f;
  if (left < clipLeft) f = std::min(f, 1.0f - (clipLeft - left) / kClipFadeUnits);
  if (right > clipRight) f = std::min(f, 1.0f - (right - clipRight) / kClipFadeUnits);
  if (top < clipTop) f = std::min(f, 1.0f - (clipTop - top) / kClipFadeUnits);
  if (bottom > clipBottom) f = std::min(f, 1.0f - (bottom - clipBottom) / kClipFadeUnits);
  return std::max(f, 0.0f);
}

}  // namespace

// Steps one window and its subtree. Fades advance first, then the effects work on values inherited
// from the parent, then the rectangle is placed and clipped, then the children update from the
// results, and input comes last. Returns 1 for a window not yet created, otherwise 0, also when
// the call is refused.
int32_t CKrQuiWindowBase::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                 float clipTop, float clipRight, float clipBottom, int32_t) {
  if (drawPending != 0) return 0;
  // Only its own parent, or the pool, updates a window.
  if (byParent != nullptr && (parentDestroyed != 0 || (parent != nullptr && parent != byParent))) return 0;
  if (created == 0) return 1;
  // Switched off on each update and on again at the end only if the window is active and takes
  // input, so a window that stops doing so loses its region.
  if (params.partId > 0) EnableTouchRegion(TouchRegionId(), 0, 0);
  ++updateCount;
  // Set before the children run; it bars a second update until the flag is cleared.
  drawPending = 1;
  const auto step = static_cast<float>(GetFrameStep());
  pulsePhase += step;
  while (pulsePhase > kPulsePeriod) pulsePhase -= kPulsePeriod;
  if (parentDestroyed != 0) Close();

  visibleFade = StepWindowFade(visibleFade, IsVisible() != 0, step);
  activeFade = StepWindowFade(activeFade, IsActive() != 0, step);
  focusFade = StepWindowFade(focusFade, GetFocusCount() != 0, step);
  readyFade = StepWindowFade(readyFade, CanAcceptInput(), step);

  if (moveProgress >= 0.0f) {
    // The glide stands at kWindowMoveSteps for one update, and the next sets -1, which means no
    // glide.
    moveProgress =
        moveProgress >= kWindowMoveSteps ? -1.0f : std::clamp(moveProgress + step, 1.0f, kWindowMoveSteps);
  }

  screenX = originX;
  screenY = originY;
  if (byParent != nullptr) {
    // The parent's values already include its own effects and clip fade, so these carry down the
    // tree.
    alpha = byParent->alpha;
    scale = byParent->scale;
    outline = byParent->outline;
    glow = byParent->glow;
    colour = byParent->colour;
  } else {
    alpha = 1.0f;
    scale = 1.0f;
    outline = 0.0f;
    glow = 0.0f;
    colour = 0xFFFFFFFFu;
  }
  // Left out during a glide, so a window taking over another's place does not also fade or slide
  // in.
  if (moveProgress < 0.0f) Appear(*this);
  Inactive(*this);
  FocusEffects(*this);
  ReadyEffects(*this);

  // The placement origin; a glide blends the rectangle from the one taken
  // over.
  float px = screenX;
  float py = screenY;
  float left = params.x + px + params.scrollX;
  float top = params.y + py + params.scrollY;
  float right = left + params.width;
  float bottom = top + params.height;
  if (moveProgress >= 0.0f) {
    // The root makes the glide start fast: a quarter of the way through, t is already 0.5.
    const float t = std::sqrt(moveProgress / kWindowMoveSteps);
    left = moveFrom[0] * (1.0f - t) + left * t;
    top = moveFrom[1] * (1.0f - t) + top * t;
    right = moveFrom[2] * (1.0f - t) + right * t;
    bottom = moveFrom[3] * (1.0f - t) + bottom * t;
    // The origin is worked back from the blended corner, so children, clip and touch region follow
    // the glide; screenX and screenY keep the unblended place.
    px = left - params.x - params.scrollX;
    py = top - params.y - params.scrollY;
  }

  alpha *= ClipFade(left, top, right, bottom, clipLeft, clipTop, clipRight, clipBottom);
  glow *= alpha;
  flash *= alpha;
  outline *= alpha;

  // The children: at this window's origin with the scroll, clipped by this
  // window's clip rectangle (without the scroll) within the one received.
  const float ownLeft = params.clipLeft + params.x + px;
  const float ownTop = params.clipTop + params.y + py;
  const float ownRight = params.clipRight + params.x + px;
  const float ownBottom = params.clipBottom + params.y + py;
  // The received clip is pressed into the window's own. With own 100 to 300, a received 150 to 400
  // becomes 150 to 300, and 350 to 400 collapses to 300 to 300, which is empty.
  const float childLeft = std::min(ownRight, std::max(ownLeft, clipLeft));
  const float childRight = std::min(ownRight, std::max(ownLeft, clipRight));
  const float childTop = std::min(ownBottom, std::max(ownTop, clipTop));
  const float childBottom = std::min(ownBottom, std::max(ownTop, clipBottom));
  const float childX = params.x + px + params.scrollX;
  const float childY = params.y + py + params.scrollY;
  for (int32_t i = 0; i < childCount; ++i) {
    if (children[i] != nullptr)
      children[i]->Update(childX, childY, this, childLeft, childTop, childRight, childBottom, 0);
  }

  if (IsActive() != 0 && CanAcceptInput()) {
    if (params.partId > 0) {
      const float x = params.x + px;
      const float y = params.y + py;
      // Touch regions take half of menu units: x = 100 with hitLeft = 20 becomes 60. The scroll is
      // not included.
      SetTouchRegionRect(TouchRegionId(), (x + params.hitLeft) * 0.5f, (y + params.hitTop) * 0.5f,
                         (x + params.hitRight) * 0.5f, (y + params.hitBottom) * 0.5f);
      EnableTouchRegion(TouchRegionId(), 1, 0);
    }
    MoveCursor();
  }
  return 0;
}

// ---- the pool's pass ----------------------------------------------------------------

void UpdateAllWindows() {
  const bool frozen = (WindowGameState() & kWindowStateFrozen) != 0;
  // Taken once, so windows appended during the pass wait for the next one.
  const uint32_t count = WindowPoolCount();
  for (uint32_t i = 0; i < count; ++i) {
    CKrQuiWindowBase* w = WindowPoolAt(i);
    if (w == nullptr) break;  // a window's step deleted windows
    // Parents come before their parts in the pool, so a child updated through its parent is
    // already marked here and is skipped.
    if (w->drawPending != 0) continue;
    if (frozen) {
      // Drawn unchanged at the next draw.
      w->drawPending = 1;
      continue;
    }
    if (w->IsPoolUpdated() != 0) w->Update(0.0f, 0.0f, nullptr, -kWindowNoClip, -kWindowNoClip, kWindowNoClip,
                                           kWindowNoClip, 0);
    // A marked window is released only once it no longer shows, which lets its fade finish.
    if (w->deleteMark != 0 && !w->IsShowing()) w->Release(0);
  }
  // Each deletion moves the later windows down: scan again from the start.
  for (uint32_t i = 0; i < WindowPoolCount();) {
    CKrQuiWindowBase* w = WindowPoolAt(i);
    // Any pooled window with created at 0 is destroyed here, even while the game is frozen, so a
    // new window must be created before this scan reaches it.
    if (w->created != 0) {
      ++i;
      continue;
    }
    DestroyWindowTree(w, 0);
    i = 0;
  }
}
