/*
 * Shows a picture cut into three horizontal strips that slide and fade in, may glow, then drift
 * and fade out as a 200-tick countdown runs. Showing a picture loads it through the linked texture
 * manager and resets the strips and the countdown. Each update while active moves the strips and
 * sets the shared colours that drawing reads, so it belongs before the draw. The texture is given
 * back on the update after the count reaches zero.
 */
#include "game/events/visual_name.h"

#include <algorithm>
#include <cmath>

#include "core/math/math_constants.h"
#include "shell/frame_step.h"
#include "shell/global.h"

namespace {

constexpr int32_t kShowTicks = 200;
constexpr int32_t kLeaveAtTicks = 60;
constexpr int32_t kGlowFromTicks = 160;
constexpr int32_t kGlowHoldTicks = 130;
constexpr float kSlideIn = 150.0f;
constexpr float kExitDrift = 12.5f;
constexpr float kStartAlpha = 0.001f;
constexpr int32_t kAlphaTestState = 2;

struct StripLayout {
  float y, height, tv0, tv1;
};
// Layouts 0 and 1 hold the same strips 281 units apart. In layout 2 the last strip starts one unit
// before the middle one ends (102 against 103), and its texture range starts early by the same
// amount.
constexpr StripLayout kLayouts[kVisualNameLayouts][3] = {
    {{35, 128, 0.0f, 0.5f}, {163, 16, 0.5f, 0.5625f}, {179, 45, 0.5625f, 0.73828125f}},
    {{316, 128, 0.0f, 0.5f}, {444, 16, 0.5f, 0.5625f}, {460, 45, 0.5625f, 0.73828125f}},
    {{20, 68, 0.0f, 0.53125f}, {88, 15, 0.53125f, 0.6484375f}, {102, 40, 0.640625f, 0.953125f}},
};
constexpr uint16_t kDirections[3] = {0, 2, 1};

// Adds g to each colour byte, capped at 255 so that nothing carries into the next byte, and forces
// the top byte to FF. At the glow's peak g is 127, so 0x19 becomes 0x98.
uint32_t AddToRgb(uint32_t colour, uint32_t g) {
  uint32_t out = 0xFF000000u;
  for (int32_t shift = 0; shift < 24; shift += 8) out |= std::min(((colour >> shift) & 0xFFu) + g, 0xFFu) << shift;
  return out;
}

}  // namespace

void VisualName::InitVisualName(CGLOBAL* globalLink, CTexMgr_Y* textures) {
  global = globalLink;
  texMgr = textures;
  active = 0;
}

void VisualName::ShowVisualName(const char* path, int32_t newLayout) {
  layout = newLayout;
  // A layout outside the table stops here, as a layout past it always did.
  if (newLayout < 0 || newLayout >= kVisualNameLayouts || texMgr == nullptr || path == nullptr) return;
  // Loading comes before the old picture is released, so a failed load leaves that one on show.
  const int32_t loaded = texMgr->LoadFile(path, 0, 0);
  if (loaded == -1) return;
  // A picture still up gives its hold back, so that it does not stay loaded.
  if (texture >= 0 && global != nullptr) global->AtodeReleaseTexture(texture);
  for (int32_t i = 0; i < 3; ++i) {
    VisualNameStrip& s = strips[i];
    const StripLayout& l = kLayouts[newLayout][i];
    s.direction = kDirections[i];
    s.homeX = s.x = 5.0f;
    s.y = l.y;
    s.width = 512.0f;
    s.height = l.height;
    s.tu0 = 0.0f;
    s.tv0 = l.tv0;
    s.tu1 = 1.0f;
    s.tv1 = l.tv1;
    s.alpha = kStartAlpha;
    s.exitDistance = kExitDrift;
    s.state = 0;
    s.slideOffset = s.direction == 2 ? 0.0f : kSlideIn;
  }
  texture = loaded;
  ticksLeft = kShowTicks;
  tickFraction = 0.0f;
  glowPhase = 0.0f;
  glow = kStartAlpha;
  active = 1;
}

void VisualName::ReleaseBoundTexture() {
  active = 0;
  if (texture == -1) return;
  if (global != nullptr) global->AtodeReleaseTexture(texture);
  texture = -1;
}

void VisualName::UpdateVisualName() {
  if (active == 0) return;
  if (ticksLeft == 0) {
    ReleaseBoundTexture();
    return;
  }
  const auto step = static_cast<float>(GetFrameStep());

  if (layout == 0 || layout == 1) {
    if (ticksLeft < kGlowFromTicks) {
      glowPhase += step * 0.06f;
      // Capped at half pi, the glow stays at its 0.5 peak until fewer than 130 ticks remain; the
      // phase then runs on to pi and the glow sinks back.
      glowPhase = std::min(glowPhase, ticksLeft >= kGlowHoldTicks ? kHalfPi : kPi);
      glow = std::sin(glowPhase) * 0.5f;
    }
    addColour = 0xFF191919u;
    if (glow > 0.01f) {
      const auto g = static_cast<uint32_t>(std::min(glow, 1.0f) * 255.0f);
      addColour = AddToRgb(addColour, g);
      mulColour = 0xFFFFFFCCu;
    } else {
      mulColour = 0xFFFFFFFFu;
    }
  } else {
    addColour = 0xFF000000u;
    mulColour = 0xFFFFFFFFu;
  }

  for (VisualNameStrip& s : strips) {
    const float sign = s.direction == 0 ? 1.0f : (s.direction == 1 ? -1.0f : 0.0f);
    if (s.state == 0) {
      s.slideOffset = StepScale(s.slideOffset, 0.94f);
      s.x = s.homeX + sign * s.slideOffset;
      s.alpha = s.alpha < 1.0f ? std::min(StepScale(s.alpha, 1.14f), 1.0f) : 1.0f;
      // The exact match cannot be stepped over, because ticksLeft falls by at most one per update.
      if (ticksLeft == kLeaveAtTicks) {
        // Shifting home by the drift keeps x continuous when the state changes: for the first
        // strip, 5 - 12.5 + 12.5 is still 5. As exitDistance shrinks, x then eases toward -7.5.
        s.homeX -= sign * s.exitDistance;
        s.state = 1;
      }
    } else {
      // The fade takes 35 ticks, so it ends before the 60 remaining ticks do.
      s.alpha = std::max(s.alpha - step / 35.0f, 0.0f);
      s.exitDistance = StepScale(s.exitDistance, 0.97f);
      s.x = s.homeX + sign * s.exitDistance;
    }
  }

  tickFraction += step;
  if (tickFraction >= 1.0f) {
    --ticksLeft;
    tickFraction -= 1.0f;
  }
}

void VisualName::DrawVisualName() {
  if (active == 0 || global == nullptr || texMgr == nullptr) return;
  GraphicSystem& gs = global->kernel;
  // The alpha test on for the strips, with its reference as it is; both
  // words go back afterwards.
  const int32_t keptOn = gs.render_states.value1[kAlphaTestState];
  const int32_t keptRef = gs.render_states.value2[kAlphaTestState];
  gs.SetRenderState(kAlphaTestState, 1, keptRef);
  for (const VisualNameStrip& s : strips) {
    texMgr->DrawSpriteEx(texture, s.x, s.y, s.x + s.width, s.y + s.height, s.tu0, s.tv0, s.tu1, s.tv1, 0.0f, s.alpha,
                         0.0f, mulColour, addColour);
  }
  gs.SetRenderState(kAlphaTestState, keptOn, keptRef);
}
