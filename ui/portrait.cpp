/*
 * Keeps a table of pictures on screen and moves, recolours, shakes, cross-fades and draws them by
 * slot number. The calls that load, place or animate mostly record state in the table;
 * PortraitStep advances it and PortraitDraw reads it for one layer at a time. Pictures and
 * placement are separate: PortraitLoad and PortraitChange fill the texture slots, PortraitCreate
 * places and shows, and a portrait is drawn only with both. An animation copies its start value
 * when requested and refers to its portrait by slot number.
 */
#include "ui/portrait.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "game/scene/game.h"
#include "graphics/device/graphic_system.h"
#include "platform/crt.h"
#include "render/tex_mgr_y.h"
#include "shell/global.h"
#include "ui/hi_res_scope.h"

namespace {

// Render states the portraits and panels set, by number.
constexpr int32_t kStBlend = 0, kStDepthWrite = 5, kStDepthTest = 7, kStState9 = 9, kStState11 = 11;
constexpr int32_t kBlendAlpha = 0, kBlendAdd = 1;

Portrait* Slot(PortraitTable* table, int32_t slot) {
  if (table == nullptr || slot < 0 || slot >= kPortraitSlots) return nullptr;
  return &table->portraits[slot];
}

// The number becomes -1 even when nothing could be released, so a second call on the same field
// cannot release a texture twice.
void Release(int32_t* picture) {
  CGLOBAL* global = GetGlobalObject();
  if (global != nullptr && *picture >= 0) global->AtodeReleaseTexture(*picture);
  *picture = -1;
}

int32_t Load(const char* path) {
  CGame* game = GetGame();
  if (path == nullptr || game == nullptr || game->texMgr == nullptr) return -1;
  const int32_t slot = game->texMgr->LoadFile(path, 0, 0);
  return slot >= 0 ? slot : -1;
}

uint8_t BigPicture(const char* path) {
  return path != nullptr && std::strstr(path, "visual/portrait/b_") != nullptr ? 1 : 0;
}

// A 0..1 value as a byte, truncated.
uint32_t Channel(float v) { return static_cast<uint32_t>(std::clamp(v * 255.0f, 0.0f, 255.0f)); }
uint32_t PackColour(const float c[4]) {
  return Channel(c[3]) << 24 | Channel(c[0]) << 16 | Channel(c[1]) << 8 | Channel(c[2]);
}
void UnpackColour(uint32_t argb, float out[4]) {
  out[0] = static_cast<float>(argb >> 16 & 0xFF) / 255.0f;
  out[1] = static_cast<float>(argb >> 8 & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>(argb >> 24) / 255.0f;
}
uint32_t WithAlpha(uint32_t argb, float alpha) { return (argb & 0x00FFFFFFu) | Channel(alpha) << 24; }

// Writes the animated value of the kind (position, scale, colour,
// rectangle, alpha) into the portrait.
void Apply(Portrait& p, int32_t kind, const float v[4]) {
  switch (kind) {
    case 1: case 6: case 7: case 8: case 9: p.x = v[0]; p.y = v[1]; break;
    case 2: p.scaleX = v[0]; p.scaleY = v[1]; break;
    case 3: p.tint = PackColour(v); break;
    case 4: p.glow = PackColour(v); break;
    case 5: p.texLeft = v[0]; p.texTop = v[1]; p.texRight = v[2]; p.texBottom = v[3]; break;
    case 10: p.tint = WithAlpha(p.tint, v[0]); break;
    default: break;
  }
}

// The value an animation of the kind starts from.
void Current(const Portrait& p, int32_t kind, float out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  switch (kind) {
    case 2: out[0] = p.scaleX; out[1] = p.scaleY; break;
    case 3: UnpackColour(p.tint, out); break;
    case 4: UnpackColour(p.glow, out); break;
    case 5: out[0] = p.texLeft; out[1] = p.texTop; out[2] = p.texRight; out[3] = p.texBottom; break;
    case 10: out[0] = static_cast<float>(p.tint >> 24) / 255.0f; break;
    default: out[0] = p.x; out[1] = p.y; break;
  }
}

int8_t Tenths(int32_t v) { return static_cast<int8_t>(std::clamp(v, 0, 127)); }

}  // namespace

// ---- shared with the picture panels ------------------------------------------

void DirectionVector(uint32_t code, float* dx, float* dy) {
  // The diagonals use 0.7071, about the square root of one half, so a flight covers the same
  // distance in each direction; y grows downwards.
  static constexpr float kX[8] = {0.0f, 0.7071f, 1.0f, 0.7071f, 0.0f, -0.7071f, -1.0f, -0.7071f};
  static constexpr float kY[8] = {-1.0f, -0.7071f, 0.0f, 0.7071f, 1.0f, 0.7071f, 0.0f, -0.7071f};
  *dx = code < 8 ? kX[code] : 0.0f;
  *dy = code < 8 ? kY[code] : 0.0f;
}

float EaseFraction(int32_t kind, float t, float p) {
  // From 1 up the curve starts slowly: p = 1 squares t, so 0.5 gives 0.25. Between 0 and 1 it ends
  // slowly: p = 0.5 has exponent 4, so 0.5 gives 1 - 0.0625 = 0.9375.
  if (kind == 6) {
    if (p >= 1.0f) return std::pow(t, 2.0f * p);
    if (p > 0.0f) return 1.0f - std::pow(1.0f - t, 2.0f / p);
    return t;
  }
  // Two mirrored halves that meet at 0.5. With p = 1 both ends are slow: t = 0.25 gives (1 -
  // 0.7071) x 0.5, about 0.146, and t = 0.75 gives 0.854.
  if (kind == 7) {
    constexpr float kPi = std::numbers::pi_v<float>;
    if (t < 0.5f) return std::pow(1.0f - std::sin((0.5f - t) * kPi), p) * 0.5f;
    return (1.0f - std::pow(1.0f - std::sin((t - 0.5f) * kPi), p)) * 0.5f + 0.5f;
  }
  return t;
}

void ShakeAxisStart(const ShakeAxis& axis, int32_t amplitude, int32_t speed, bool randomAmp, bool randomStep) {
  // The clamps to 1000 keep the product within 32 bits. Amplitude 4 at speed 1 gives a = 40 and s
  // = 8 tenths; with the random flags the amplitude falls in 30..39 and the step in 6..9.
  const int32_t a = std::clamp(amplitude, 0, 1000) * 10;
  int32_t s = a * std::clamp(speed, 0, 1000) / 5;
  int32_t amp = a;
  if (randomAmp) amp = 3 * a / 4 + (a / 4 > 0 ? crt::rand() % (a / 4) : 0);
  // An axis still displaced keeps its direction, so a shake restarted midway goes on from where it
  // is without turning round.
  if (*axis.offset == 0) *axis.dir = randomAmp ? static_cast<uint8_t>(crt::rand() & 1) : 0;
  if (randomStep) s = 3 * s / 4 + (s / 2 > 0 ? crt::rand() % (s / 2) : 0);
  *axis.amp = Tenths(amp);
  *axis.step = Tenths(s);
}

namespace {

void SwingAxis(const ShakeAxis& axis) {
  const int32_t a = *axis.amp, s = *axis.step, o = *axis.offset;
  int32_t next;
  if (*axis.dir == 0) {
    next = o + s;
    if (next > a) {
      // Reflects the overshoot: with a = 40, s = 8 and o = 36 the sum 44 passes the bound by 4, so
      // the offset becomes 36 and the direction turns.
      next = 2 * a - s - o;
      *axis.dir = 1;
    }
  } else {
    next = o - s;
    if (next < -a) {
      next = -2 * a + s - o;
      *axis.dir = 0;
    }
  }
  // A step longer than the swing would reflect past the other bound.
  *axis.offset = static_cast<int8_t>(std::clamp(next, -a, a));
}

void SettleAxis(const ShakeAxis& axis) {
  const int32_t o = *axis.offset, s = *axis.step;
  if (o > 0) *axis.offset = static_cast<int8_t>(std::max(0, o - s));
  if (o < 0) *axis.offset = static_cast<int8_t>(std::min(0, o + s));
}

ShakeAxis AxisX(Portrait& p) { return {&p.shakeAmpX, &p.shakeStepX, &p.shakeX, &p.shakeDirX}; }
ShakeAxis AxisY(Portrait& p) { return {&p.shakeAmpY, &p.shakeStepY, &p.shakeY, &p.shakeDirY}; }

}  // namespace

void ShakeTick(const ShakeAxis& x, const ShakeAxis& y, int32_t* ticks) {
  if (*ticks > 0) {
    --*ticks;
    SwingAxis(x);
    SwingAxis(y);
  } else {
    SettleAxis(x);
    SettleAxis(y);
  }
}

// ---- the portraits -------------------------------------------------------------

void PortraitTableInit(PortraitTable* table) {
  std::memset(table, 0, sizeof(*table));
  // Zero would count as a loaded texture, since Release and PortraitDraw test for 0 or above.
  for (Portrait& p : table->portraits) p.picture = p.previousPicture = -1;
}

// Placement and the shown flag stay. A cross-fade in progress loses its old picture, and
// PortraitDraw then shows the new one alone at the portrait's alpha.
void PortraitLoad(PortraitTable* table, int32_t slot, const char* path) {
  Portrait* p = Slot(table, slot);
  if (p == nullptr) return;
  Release(&p->picture);
  Release(&p->previousPicture);
  p->picture = Load(path);
  p->bigPicture = BigPicture(path);
}

void PortraitChange(PortraitTable* table, int32_t slot, const char* path, int32_t ticks) {
  Portrait* p = Slot(table, slot);
  if (p == nullptr) return;
  // Only two pictures are kept, so a change during a fade drops the older one. The current number
  // then moves to previousPicture without being released, since it is still drawn.
  Release(&p->previousPicture);
  p->previousPicture = p->picture;
  p->picture = Load(path);
  p->bigPicture = BigPicture(path);
  p->changeTicks = p->changeLength = std::max(ticks, 0);
  // No fade to run: the step would never hand the old picture back.
  if (ticks < 1) Release(&p->previousPicture);
}

void PortraitUnload(PortraitTable* table, int32_t slot) {
  Portrait* p = Slot(table, slot);
  if (p == nullptr) return;
  Release(&p->picture);
  Release(&p->previousPicture);
}

void PortraitReleaseAll(PortraitTable* table) {
  for (int32_t slot = 0; slot < kPortraitSlots; ++slot) PortraitUnload(table, slot);
}

// Leaves pictures, a running cross-fade and animations alone. The layer returns to the front, so a
// caller that wants another layer sets it afterwards.
void PortraitCreate(PortraitTable* table, int32_t slot, float x, float y, float texLeft, float texTop,
                    float texRight, float texBottom, uint32_t tint, uint32_t glow) {
  Portrait* p = Slot(table, slot);
  if (p == nullptr) return;
  p->x = x;
  p->y = y;
  p->texLeft = texLeft;
  p->texTop = texTop;
  p->texRight = texRight;
  p->texBottom = texBottom;
  p->tint = tint;
  p->glow = glow;
  p->scaleX = p->scaleY = 1.0f;
  p->shown = 1;
  p->layer = kPortraitLayerFront;
  p->shakeTicks = 0;
  p->shakeX = p->shakeY = 0;
}

void PortraitClose(PortraitTable* table, int32_t slot) {
  Portrait* p = Slot(table, slot);
  if (p == nullptr) return;
  p->shown = 0;
  // Frees the entries so an old flight cannot move a portrait placed in the same slot later; the
  // pictures stay loaded.
  for (PortraitAnim& anim : table->anims)
    if (anim.kind != 0 && anim.portrait == slot) anim = PortraitAnim{};
}

void PortraitAnimate(PortraitTable* table, int32_t slot, int32_t kind, float a, float b, float c, float d,
                     int32_t length) {
  Portrait* p = Slot(table, slot);
  if (p == nullptr || kind < 1 || kind > 10) return;
  const float target[4] = {a, b, c, d};
  if (length < 1) {
    if (kind != 8 && kind != 9) Apply(*p, kind, target);
    return;
  }
  // The first free entry is taken; with none left the request is dropped. Earlier animations of
  // the portrait keep running, and where two write the same field the one later in the table wins.
  for (PortraitAnim& anim : table->anims) {
    if (anim.kind != 0) continue;
    anim.kind = kind;
    anim.portrait = slot;
    anim.time = 0.0f;
    anim.length = length;
    std::copy(target, target + 4, anim.target);
    Current(*p, kind, anim.start);
    // A fly-out starts where the portrait stands, so a and b are ignored; PortraitStep reads
    // target[0] and target[1] as the resting point of both flights.
    if (kind == 9) {
      anim.target[0] = p->x;
      anim.target[1] = p->y;
    }
    return;
  }
}

void PortraitShake(PortraitTable* table, int32_t slot, int32_t layer, int32_t ax, int32_t ay, int32_t speedX,
                   int32_t speedY, int32_t randomAmp, int32_t randomStep, int32_t ticks) {
  if (table == nullptr) return;
  auto shake = [&](Portrait& p, bool rAmp, bool rStep) {
    ShakeAxisStart(AxisX(p), ax, speedX, rAmp, rStep);
    ShakeAxisStart(AxisY(p), ay, speedY, rAmp, rStep);
    p.shakeTicks = ticks;
  };
  if (slot != -1) {
    if (Portrait* p = Slot(table, slot)) shake(*p, false, false);
    return;
  }
  for (Portrait& p : table->portraits) {
    if (p.shown == 0) continue;
    const bool panelLayer = p.layer != 0 && p.layer != kPortraitLayerFront;
    const bool selected = layer == kShakeAllLayers || (layer == kShakeAllPanelLayers && panelLayer) ||
                          (layer >= 0 && p.layer == layer);
    if (selected) shake(p, randomAmp != 0, randomStep != 0);
  }
}

void PortraitStep(PortraitTable* table, float tickStep) {
  if (table == nullptr) return;
  for (PortraitAnim& anim : table->anims) {
    if (anim.kind == 0) continue;
    Portrait& p = table->portraits[anim.portrait];
    anim.time += tickStep;
    // The last step uses t = 1 and copies the target itself, so a large tickStep cannot overshoot
    // and rounding leaves no remainder.
    const bool done = anim.time >= static_cast<float>(anim.length);
    const float t = done ? 1.0f : anim.time / static_cast<float>(anim.length);
    float v[4];
    if (anim.kind == 8 || anim.kind == 9) {
      float dx, dy;
      DirectionVector(static_cast<uint32_t>(std::lround(anim.target[2])), &dx, &dy);
      // The offset shrinks to 0 for kind 8 and grows from 0 for kind 9, quickly at first: at t =
      // 0.25 the power is about 0.41, so over a distance of 100 a fly-in is still 59 away and a
      // fly-out has gone 41.
      const float f = anim.kind == 8 ? 1.0f - std::pow(t, 0.65f) : std::pow(t, 0.65f);
      v[0] = anim.target[0] + dx * anim.target[3] * f;
      v[1] = anim.target[1] + dy * anim.target[3] * f;
    } else {
      // Kind 10 has one value, so its easing parameter sits in target[1]; it shares the curve of
      // kind 6.
      const float p6 = anim.kind == 10 ? anim.target[1] : anim.target[2];
      const float e = EaseFraction(anim.kind == 10 ? 6 : anim.kind, t, p6);
      for (int32_t i = 0; i < 4; ++i)
        v[i] = done ? anim.target[i] : anim.start[i] + (anim.target[i] - anim.start[i]) * e;
    }
    Apply(p, anim.kind, v);
    if (done) anim = PortraitAnim{};
  }
  for (Portrait& p : table->portraits) {
    // Shakes and cross-fades count calls, not tickStep, so only the animations above follow a
    // changed step.
    ShakeTick(AxisX(p), AxisY(p), &p.shakeTicks);
    if (p.changeTicks > 0 && --p.changeTicks == 0) {
      p.changeLength = 0;
      Release(&p.previousPicture);
    }
  }
}

void PortraitDraw(PortraitTable* table, int32_t layer) {
  CGame* game = GetGame();
  if (table == nullptr || game == nullptr || game->kernel == nullptr || game->texMgr == nullptr) return;
  GraphicSystem& gs = *game->kernel;
  CTexMgr_Y& tex = *game->texMgr;
  const bool inPanel = layer != 0 && layer != kPortraitLayerFront;
  gs.SetRenderState(kStBlend, kBlendAlpha, 0);
  gs.SetRenderState(kStState9, inPanel ? 1 : 0, 0);
  gs.SetRenderState(kStDepthWrite, 0, 0);
  gs.SetRenderState(kStDepthTest, inPanel ? 1 : 0, 0);
  gs.SetRenderState(kStState11, 0, 0);
  HiResScope hiRes(game->global);
  // Panel layers lie 100 apart in depth: 1 gives 65485 and 20 gives 63585. Layers 0 and 999 are
  // drawn at depth 0 with the depth test off.
  const float depth = layer >= 1 && layer <= 998 ? static_cast<float>(65585 - 100 * layer) : 0.0f;
  for (const Portrait& p : table->portraits) {
    if (p.shown == 0 || p.picture < 0 || p.layer != layer) continue;
    const float alpha = static_cast<float>(p.tint >> 24) / 255.0f;
    const uint32_t mul = p.tint | 0xFF000000u;
    const float left = p.x + static_cast<float>(p.shakeX / 10);
    const float top = p.y + static_cast<float>(p.shakeY / 10);
    const auto x0 = static_cast<int32_t>(left), y0 = static_cast<int32_t>(top);
    const auto x1 = static_cast<int32_t>(left + std::fabs(p.texRight - p.texLeft) * p.scaleX);
    const auto y1 = static_cast<int32_t>(top + std::fabs(p.texBottom - p.texTop) * p.scaleY);
    const float w = static_cast<float>(std::max(tex.GetWidth(p.picture), 1));
    const float h = static_cast<float>(std::max(tex.GetHeight(p.picture), 1));
    const float big = p.bigPicture != 0 ? 2.0f : 1.0f;
    // Half a texel is taken off both edges so filtering does not pull in neighbours: without
    // doubling, 0..256 of a 512 wide texture spans 0.5 / 512 to 255.5 / 512.
    const float tu0 = (p.texLeft + 0.5f) / w * big, tv0 = (p.texTop + 0.5f) / h * big;
    const float tu1 = (p.texRight - 0.5f) / w * big, tv1 = (p.texBottom - 0.5f) / h * big;
    auto draw = [&](int32_t picture, float a) {
      tex.DrawSpriteExI(picture, x0, y0, x1, y1, tu0, tv0, tu1, tv1, depth, a, 0.0f, mul, p.glow);
    };
    const bool glow = (p.glow & 0x00FFFFFFu) != 0;
    if (p.changeTicks > 0 && p.changeLength > 0 && p.previousPicture >= 0) {
      const float s = static_cast<float>(p.changeTicks) / static_cast<float>(p.changeLength);
      // s falls from 1 to 0. Halfway at alpha 1 the exponent is 2.5 and 0.5 to that power is about
      // 0.18, so both pictures are drawn at 0.82 and the portrait does not thin out in the middle;
      // lower alpha brings the exponent down towards 1.5.
      const float e = std::pow(alpha, 4.0f) + 1.5f;
      if (glow) gs.SetRenderState(kStBlend, kBlendAdd, 0);
      draw(p.previousPicture, alpha * (1.0f - std::pow(1.0f - s, e)));
      draw(p.picture, alpha * (1.0f - std::pow(s, e)));
      if (glow) gs.SetRenderState(kStBlend, kBlendAlpha, 0);
      continue;
    }
    draw(p.picture, alpha);
    // The glow is a second, additive pass over the normal one; alpha blending is put back because
    // the next portrait relies on it.
    if (glow) {
      gs.SetRenderState(kStBlend, kBlendAdd, 0);
      draw(p.picture, alpha);
      gs.SetRenderState(kStBlend, kBlendAlpha, 0);
    }
  }
}
