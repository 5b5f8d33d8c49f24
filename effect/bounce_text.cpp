/*
 * Shows words over a world point whose letters pop in one after another, hold, then drift off and
 * fade. SpawnBounceText adds a record to the shared StrPopupPool, UpdateBounceText places, ages
 * and poses it, and DrawBounceText draws the result, so an update must come before a new word is
 * seen. Ending or clearing a word sets its colour to 0 and queues a removal; RemoveBounceText is
 * what takes the record out of the pool.
 */
#include "effect/bounce_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effect/effect_pools.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "render/pop_letters.h"
#include "render/sprite_math.h"
#include "shell/atode_revoke.h"
#include "shell/frame_step.h"
#include "shell/global.h"

namespace {

// Letters hold from 7 ticks after they appear until n + 13.
constexpr int32_t kHoldTicks = 13;
constexpr int32_t kFlyEnd = 32;    // style 0: the leaving letters' sum that ends the word
constexpr int32_t kSinkEnd = 64;   // other styles

BounceTextPopup* At(uint32_t i) { return static_cast<BounceTextPopup*>(StrPopupPool.items[i]); }

void QueueRemoval(BounceTextPopup* popup, uint32_t mode) {
  if (CGLOBAL* global = GetGlobalObject())
    global->AtodePush(kAtodeBounceText, reinterpret_cast<uintptr_t>(popup), mode);
}

void AnimateLetters(BounceTextPopup& p, float d) {
  const int32_t n = p.letterCount;
  const float s = p.scale;
  for (int32_t i = 0; i < n; ++i) {
    // The letter's own age in whole ticks: each letter runs one tick behind the one before it.
    const auto k = static_cast<int32_t>(std::floor(p.timer - static_cast<float>(i)));
    if (k < 0) {
      p.sizeChange[i] = -s;  // no size yet
      p.verticalOffset[i] = kLetterHidden;
    } else if (k < 4) {
      p.verticalOffset[i] = 0.0f;
      // Grows from -s at k = 0 to 0.05 s at k = 3, just past full size.
      p.sizeChange[i] = static_cast<float>(k) * s * 0.35f - s;
    } else if (k < 7) {
      p.sizeChange[i] = 0.4f * s - 0.1f * static_cast<float>(k - 4);  // overshoot, then settle
    } else if (k < n + kHoldTicks) {
      p.sizeChange[i] = 0.0f;
    } else {
      // Ticks since this letter began to leave. The shifts below raise its speed in steps: in
      // style 0 it is 2 for j = 0 to 3, then 3 for 4 to 7.
      const int32_t j = k - (n + kHoldTicks);
      if (p.style == 0) {
        // Position and alpha add up over updates, hence the factor d; the earlier phases set their
        // values from the age alone.
        p.verticalOffset[i] -= d * static_cast<float>((j >> 2) + 2);
        p.letterAlpha[i] -= d * 8.0f * static_cast<float>(j);
      } else {
        p.verticalOffset[i] += d * static_cast<float>((j >> 3) + 1);
        p.letterAlpha[i] -= d * 4.0f * static_cast<float>(j);
      }
      p.letterAlpha[i] = std::max(p.letterAlpha[i], 0.0f);
    }
  }
}

}  // namespace

void SpawnBounceText(const Vec4* followed, const void* owner, const Vec4* offset, const char* text,
                     uint32_t colour, float scale, uint32_t style) {
  if (text == nullptr || text[0] == '\0') return;
  // The word is kept to its record's 31 letters; so is the comparison.
  const size_t length = strnlen(text, kBounceTextLetters - 1);
  // The same text for the same point and owner is not stacked. Without a point or an owner,
  // repeats are allowed.
  if (followed != nullptr && owner != nullptr) {
    for (uint32_t i = 0; i < StrPopupPool.count; ++i) {
      const BounceTextPopup& p = *At(i);
      if (p.followed == followed && p.owner == owner && static_cast<size_t>(p.letterCount) == length &&
          std::memcmp(p.text, text, length) == 0)
        return;
    }
  }
  if (StrPopupPool.items == nullptr || StrPopupPool.count >= static_cast<uint32_t>(kBounceTextCapacity)) return;
  auto* p = static_cast<BounceTextPopup*>(StrPopupPool.Add(sizeof(BounceTextPopup), "CStrPopup"));
  if (p == nullptr) return;
  *p = BounceTextPopup{};
  p->followed = followed;
  p->owner = owner;
  p->scale = scale * 0.75f;
  // Full alpha keeps even black from being 0, the value that marks an ended word.
  p->colour = colour | 0xFF000000u;
  p->style = style;
  if (offset != nullptr) p->offset = *offset;
  std::memcpy(p->text, text, length);
  p->text[length] = '\0';
  p->letterCount = static_cast<int32_t>(length);
  for (float& alpha : p->letterAlpha) alpha = 255.0f;
}

void UpdateBounceText() {
  const auto d = static_cast<float>(GetFrameStep());
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  for (uint32_t i = 0; i < StrPopupPool.count; ++i) {
    BounceTextPopup& p = *At(i);
    // Already ended, with its removal queued; going on would queue it again.
    if (p.colour == 0) continue;
    // Read afresh on each update so that the word follows a moving point, which must therefore
    // stay valid until the word ends or is cleared.
    const Vec4 base = p.followed != nullptr ? *p.followed : Vec4{};
    const float world[3] = {base.x + p.offset.x, base.y + p.offset.y, base.z + p.offset.z};
    float screen[4] = {};
    if (scene != nullptr) WorldToScreen(world, screen, scene->GetCurCamera(), scene->GetCurCameraView());
    // Moves the start left by 6 per letter at scale 1: five letters at scale 0.75 shift by 22.5.
    p.screen = Vec4{screen[0] - static_cast<float>(p.letterCount) * 6.0f * p.scale, screen[1], screen[2], screen[3]};
    p.timer += d;
    AnimateLetters(p, d);
    const int32_t n = p.letterCount;
    // Every letter has left once the sum of its leaving ticks passes the end.
    const auto m = static_cast<int32_t>(std::floor(p.timer - static_cast<float>(2 * n + kHoldTicks)));
    // The sum 1 + 2 + ... + m first passes 32 at m = 8 (36) and 64 at m = 11 (66). For five
    // letters m is the timer less 23, so style 0 ends at tick 31.
    const int32_t left = m < 1 ? 0 : m * (m + 1) / 2;
    if (left > (p.style == 0 ? kFlyEnd : kSinkEnd)) {
      p.colour = 0;
      QueueRemoval(&p, kAtodeFrame);
    } else {
      p.colour |= 0xFF000000u;
    }
  }
}

void DrawBounceText() {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  for (uint32_t i = 0; i < StrPopupPool.count; ++i) {
    const BounceTextPopup& p = *At(i);
    // Spawned since the last update: not placed yet, nor anything after it.
    if (p.timer == 0.0f) break;
    // A point the camera cannot place (behind it at w 0) is not drawn.
    if (!std::isfinite(p.screen.x) || !std::isfinite(p.screen.y) || std::fabs(p.screen.x) > 1.0e6f ||
        std::fabs(p.screen.y) > 1.0e6f)
      continue;
    int32_t offsets[kBounceTextLetters];
    uint8_t alphas[kBounceTextLetters];
    for (int32_t k = 0; k < kBounceTextLetters; ++k) {
      offsets[k] = static_cast<int32_t>(p.verticalOffset[k]);
      // Clamped first, because converting a float too large for a byte has no defined result.
      alphas[k] = static_cast<uint8_t>(std::clamp(p.letterAlpha[k], 0.0f, 255.0f));
    }
    DrawPopLetters(scene, static_cast<int32_t>(p.screen.x), static_cast<int32_t>(p.screen.y), p.scale, p.colour,
                   p.text, nullptr, offsets, p.sizeChange, alphas);
  }
}

void ClearBounceText() {
  for (uint32_t i = 0; i < StrPopupPool.count; ++i) {
    BounceTextPopup& p = *At(i);
    p.colour = 0;
    QueueRemoval(&p, kAtodeDrainCues);
  }
}

// Compares addresses only, so a null owner picks the words spawned without one.
void ClearBounceTextOf(const void* owner) {
  for (uint32_t i = 0; i < StrPopupPool.count; ++i) {
    BounceTextPopup& p = *At(i);
    if (p.owner != owner) continue;
    p.colour = 0;
    // Also keeps a record awaiting removal from blocking the same word in SpawnBounceText.
    p.followed = nullptr;
    QueueRemoval(&p, kAtodeFrame);
  }
}

// The queue holds bare addresses, and one word can be queued both by its end and by a clear, so
// entries for this address are revoked once the record has gone.
void RemoveBounceText(BounceTextPopup* popup) {
  // The pool frees only a record it holds.
  if (StrPopupPool.Remove(popup))
    AtodeRevoke(static_cast<int32_t>(kAtodeBounceText), reinterpret_cast<uintptr_t>(popup));
}

// Includes ended words whose removal is still pending.
int32_t GetBounceTextCount() { return static_cast<int32_t>(StrPopupPool.count); }

const BounceTextPopup* GetBounceText(int32_t index) {
  return index >= 0 && static_cast<uint32_t>(index) < StrPopupPool.count ? At(static_cast<uint32_t>(index)) : nullptr;
}
