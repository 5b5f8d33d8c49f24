// The battle number popups: numbers rise, fall back and fade over 20 ticks;
// the word images fade in, drift up and fade out.
#include "game/effects/timed_markers.h"

#include <cmath>
#include <cstdlib>

#include "core/table/number.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "render/sprite_math.h"
#include "render/tex_mgr_y.h"
#include "shell/frame_step.h"
#include "shell/global.h"

namespace {

constexpr float kShownFrom = -9999000.0f;

// A new kind must join one of these two groups: UpdateTimedMarkers steps no others, and stepping
// is what ages an entry and finally frees it.
bool IsNumber(int32_t kind) { return (kind >= 2 && kind <= 10) || (kind >= 13 && kind <= 18); }
bool IsWord(int32_t kind) { return kind == 20 || kind == 21; }

// Called on each step of a number, so it overwrites the colour given to AddTimedMarker for the
// kinds listed. Words don't pass through here and keep theirs.
void SetKindColour(TimedMarker& m) {
  switch (m.kind) {
    case 2:
    case 3:
      m.colour[0] = 1.0f, m.colour[1] = 0.25f, m.colour[2] = 0.25f;
      break;
    case 9:
    case 10:
      m.colour[0] = 1.0f, m.colour[1] = 0.0f, m.colour[2] = 1.0f;
      break;
    case 7:
    case 8:
    case 13:
    case 14:
    case 15:
    case 17:
    case 18:
      m.colour[0] = 0.0f, m.colour[1] = 1.0f, m.colour[2] = 0.0f;
      break;
    default:
      break;  // 4, 5, 6 and 16 keep the caller's colour
  }
}

// Steps one entry; false when it is not to be projected this pass.
bool StepMarker(TimedMarker& m) {
  const float a = m.age;
  if (IsNumber(m.kind)) {
    SetKindColour(m);
    if (a < 5.0f) {
      // The drift builds up in screen units, with negative y upward. At a frame step of 1, ages 0
      // to 4 add -10 in all, and ages 5 to 9 give back about 6.67, so the number settles a little
      // above its start.
      m.drift[1] -= (5.0f - a) / 1.5f;
      m.alpha = a / 5.0f;
    } else if (a < 10.0f) {
      m.drift[1] += std::fabs(5.0f - a) / 1.5f;
      m.alpha = 1.0f;
    } else if (a < 20.0f) {
      // Fades evenly over the last ten ticks: age 15 gives 0.5. The drift stays as it is, but the
      // marker is still projected and so follows its anchor.
      m.alpha = (20.0f - a) / 10.0f;
    } else {
      // Kind 0 marks the entry as free for AddTimedMarker.
      m.kind = 0;
      return false;
    }
  } else {
    if (a < 5.0f) {
      m.alpha = a / 5.0f;
    } else if (a < 10.0f) {
      m.alpha = 1.0f;
      // Words only rise: at a frame step of 1, ages 5 to 9 add -7.5 in all.
      m.drift[1] -= (10.0f - a) * 0.5f;
    } else if (a < 20.0f) {
      m.alpha = (20.0f - a) / 10.0f;
      // The age is advanced here because the early return skips the shared line below. Returning
      // false keeps the last screen position, so a fading word stands still on screen even if its
      // anchor moves.
      m.age += static_cast<float>(GetFrameStep());
      return false;
    } else {
      m.kind = 0;
      return false;
    }
  }
  m.age += static_cast<float>(GetFrameStep());
  return true;
}

int32_t DigitCount(uint32_t value) {
  // Starts at 1 so that a value of 0 still shows one digit.
  int32_t n = 1;
  while (value >= 10) {
    value /= 10;
    ++n;
  }
  return n;
}

uint32_t ChannelTimes(uint32_t tint, int32_t shift, float factor) {
  // The product is masked, not clamped, so factors belong between 0 and 1: 255 times 1.5 is cut to
  // 382 and wraps to 126.
  return static_cast<uint32_t>(static_cast<float>((tint >> shift) & 0xFFu) * factor) & 0xFFu;
}

uint32_t MarkerColour(uint32_t tint, const float colour[3]) {
  // The tint's own alpha is replaced by full opacity; fading is passed to the sprite call
  // separately.
  return 0xFF000000u | ChannelTimes(tint, 16, colour[0]) << 16 | ChannelTimes(tint, 8, colour[1]) << 8 |
         ChannelTimes(tint, 0, colour[2]);
}

CTexMgr_Y* HudTexMgr() {
  CGame* game = GetGame();
  return game != nullptr ? game->texMgr : nullptr;
}

// The game object's own sprite sheet, "system/system01.itp": the battle
// HUD sheet of the global object keeps the minimap's ring where the digit
// strip lies.
TexSlot HudSheet() {
  CGame* game = GetGame();
  return game != nullptr ? game->gameTextures[kGameTexSystem01] : -1;
}

void Sprite(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, float alpha,
            uint32_t colour) {
  CTexMgr_Y* tex = HudTexMgr();
  if (tex == nullptr) return;
  tex->DrawSpriteEx(HudSheet(), x0, y0, x1, y1, u0, v0, u1, v1, 0.0f, alpha, 0.0f, colour, 0);
}

}  // namespace

void GameMain::AddTimedMarker(int32_t kind, int32_t value, float x, float y, float z, float scale,
                              const Vec4* follow, CArrangeBase* owner, float unused, float r, float g, float b) {
  for (TimedMarker& m : timedMarkers.entries) {
    if (m.kind != 0) continue;
    // Resets the whole entry first, so that no age or drift of its previous marker carries over.
    m = TimedMarker{};
    m.kind = kind;
    m.value = value;
    m.position[0] = x, m.position[1] = y, m.position[2] = z;
    // The pointer itself is kept and read on every projection, with the position acting as an
    // offset from it. It must stay valid until the marker ends or ShiftOwnerMarkers detaches it.
    m.follow = follow;
    m.owner = owner;
    m.unused[0] = unused;
    m.colour[0] = r, m.colour[1] = g, m.colour[2] = b;
    m.alpha = 1.0f;
    m.scale = scale;
    m.scaleFactor = 1.0f;
    // Holds the place until UpdateTimedMarkers projects the marker; DrawTimedMarkers skips a
    // screen x below kShownFrom.
    m.screen[0] = kMarkerOffScreen;
    return;
  }
  // A full table drops the marker.
}

void GameMain::UpdateTimedMarkers(int32_t passes, const Mat44* view, const Mat44* projection) {
  const float step = static_cast<float>(GetFrameStep());
  // Each pass ages the markers by a full frame step, so two passes run the popups at twice the
  // pace.
  for (int32_t pass = 0; pass < passes; ++pass) {
    for (TimedMarker& m : timedMarkers.entries) {
      if (!IsNumber(m.kind) && !IsWord(m.kind)) continue;
      if (!StepMarker(m)) continue;
      float world[4] = {m.position[0], m.position[1], m.position[2], 1.0f};
      if (m.follow != nullptr) {
        world[0] += m.follow->x, world[1] += m.follow->y, world[2] += m.follow->z;
      }
      float point[4] = {};
      WorldToScreen(world, point, projection, view);
      // The drift is added after projection, so a popup rises by the same screen distance whether
      // it is near or far.
      m.screen[0] = point[0] + step * m.drift[0];
      m.screen[1] = point[1] + step * m.drift[1];
    }
  }
}

// Detaches an owner's markers while leaving them where they are: an offset of (0, 0, 2) on an
// anchor at (10, 5, 0) becomes the fixed position (10, 5, 2). It has to run while the anchor can
// still be read.
void GameMain::ShiftOwnerMarkers(const CArrangeBase* owner) {
  for (TimedMarker& m : timedMarkers.entries) {
    if (m.kind == 0 || m.owner != owner) continue;
    if (m.follow != nullptr) {
      m.position[0] += m.follow->x, m.position[1] += m.follow->y, m.position[2] += m.follow->z;
    }
    m.follow = nullptr;
    m.owner = nullptr;
  }
}

void GameMain::DrawTimedMarkers() {
  for (const TimedMarker& m : timedMarkers.entries) {
    if (m.kind == 0 || m.screen[0] < kShownFrom) continue;
    const float x = m.screen[0], y = m.screen[1];
    const float s = m.scale * m.scaleFactor;
    const uint32_t colour = MarkerColour(hudTint, m.colour);
    if (IsNumber(m.kind)) {
      if (m.kind == 3 || m.kind == 6) {
        // The backing sprite widens with the digits: at scale 1 its 64 units come to about 25 for
        // one digit and 75 for three. It is drawn before the number so that the digits lie on top.
        const float w = 14.0f * s * static_cast<float>(DigitCount(static_cast<uint32_t>(std::abs(m.value)))) / 36.0f;
        Sprite(x - 29.0f * w, y - 14.0f * s, x + 35.0f * w, y + 17.0f * s, 0.0f, 0.1875f, 0.25f, 0.30859375f,
               m.alpha, hudTint | 0xFF000000u);
      }
      // Number kinds up to 10 use the upper row of the digit strip and the later ones the row
      // below.
      const float v0 = m.kind <= 10 ? 0.0f : 0.0625f;
      const float v1 = m.kind <= 10 ? 0.0625f : 0.125f;
      DrawPopupNumber(m.value, x, y, 16.0f * s, 14.0f * s, 0.375f, v0, 1.0f, v1, m.alpha, colour);
      const bool twice = m.kind == 4 || m.kind == 5 || m.kind == 7 || m.kind == 15 || m.kind == 18;
      GraphicSystem* kernel = GetGame() != nullptr ? GetGame()->kernel : nullptr;
      if (twice && kernel != nullptr) {
        // The second pass draws the same digits over the first with a changed render state. The
        // state goes back to 0 afterwards because the following markers share it.
        kernel->SetRenderState(0, 1, 0);
        DrawPopupNumber(m.value, x, y, 16.0f * s, 14.0f * s, 0.375f, v0, 1.0f, v1, m.alpha, colour);
        kernel->SetRenderState(0, 0, 0);
      }
    } else if (m.kind == 20) {
      Sprite(x - 33.0f * s, y - 8.0f * s, x + 33.0f * s, y + 8.0f * s, 0.0f, 0.0625f, 0.25f, 0.125f, m.alpha, colour);
    } else if (m.kind == 21) {
      Sprite(x - 19.0f * s, y - 8.0f * s, x + 19.0f * s, y + 8.0f * s, 0.0f, 0.125f, 0.15625f, 0.1875f, m.alpha,
             colour);
    }
  }
}

void DrawPopupNumber(int32_t value, float x, float y, float spriteWidth, float pitch, float uMin, float vMin,
                     float uMax, float vMax, float alpha, uint32_t colour) {
  // A negative amount shows its magnitude rather than reading outside the
  // digit strip.
  const uint32_t magnitude = static_cast<uint32_t>(std::abs(static_cast<int64_t>(value)));
  // The magnitude is taken in 64 bits, so even -2147483648 has a valid one.
  const int32_t n = DigitCount(magnitude);
  // A strip from 0.375 to 1 gives cells of 0.0625, so digit 7 spans 0.8125 to 0.875.
  const float cell = (uMax - uMin) / 10.0f;
  uint32_t rest = magnitude;
  for (int32_t k = 0; k < n; ++k) {
    // Digits come off lowest first, so the number is drawn from right to left.
    const uint32_t digit = rest % 10;
    rest /= 10;
    // Centres the number on x: three digits at pitch 14 start at x + 7, x - 7 and x - 21. A sprite
    // wider than the pitch overlaps its neighbour.
    const float x0 = x + (static_cast<float>(n) / 2.0f - 1.0f - static_cast<float>(k)) * pitch;
    const float u0 = uMin + static_cast<float>(digit) * cell;
    Sprite(static_cast<float>(RoundToInt(x0)), static_cast<float>(RoundToInt(y - pitch / 2.0f)),
           static_cast<float>(RoundToInt(x0 + spriteWidth)), static_cast<float>(RoundToInt(y + pitch / 2.0f)), u0,
           vMin, u0 + cell, vMax, alpha, colour);
  }
}
