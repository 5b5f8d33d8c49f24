/*
 * Keeps a set of four-cornered picture panels that open, close, move and shake, and draws them
 * with the portraits that belong to them. The Panel calls mostly just write state into
 * PictureLayers, after PictureLayersInit has cleared it. PanelStep advances that state by one tick
 * and works out the fill quads and border strips, which PictureLayersDraw then reads. Callers
 * number panels from 1 while the array starts at 0, and an openLength of 0 marks a panel as
 * unused.
 */
#include "ui/picture_layers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/scene/game.h"
#include "graphics/device/graphic_system.h"
#include "render/tex_mgr_y.h"
#include "render/vertex2d.h"
#include "shell/global.h"
#include "ui/hi_res_scope.h"
#include "ui/portrait.h"

namespace {

// Render states by number.
constexpr int32_t kStBlend = 0, kStDepthWrite = 5, kStDepthTest = 7, kStDepthFunc = 8, kStState9 = 9,
                  kStState22 = 22;
constexpr int32_t kBlendAlpha = 0, kBlendKeepColour = 3;
constexpr int32_t kDepthAlways = 4, kDepthGreater = 2;

// Returns null for null layers and for numbers outside 1 to kPicturePanels, so the calls built on
// it ignore a bad number.
PicturePanel* Panel(PictureLayers* layers, int32_t panel) {
  if (layers == nullptr || panel < 1 || panel > kPicturePanels) return nullptr;
  return &layers->panels[panel - 1];
}

void SetCorners(float corners[8], const float x[4], const float y[4]) {
  for (int32_t i = 0; i < 4; ++i) {
    corners[2 * i] = x[i];
    corners[2 * i + 1] = y[i];
  }
}

// Starts an animation of the panel from its corners to the target corners
// (four x, then four y); below one tick kinds 1, 6 and 7 move at once.
void StartMove(PictureLayers* layers, int32_t panel, int32_t kind, const float x[4], const float y[4],
               float easeParam, int32_t ticks) {
  PicturePanel* p = Panel(layers, panel);
  if (p == nullptr || kind == 0) return;
  // With no ticks to run, the other kinds are dropped without moving the panel.
  if (ticks < 1) {
    if (kind == 1 || kind == 6 || kind == 7) SetCorners(p->corners, x, y);
    return;
  }
  // Takes the first free slot; when none is free the move is dropped. Two moves may run on one
  // panel at once. Each sets the corners outright, so the one in the later slot decides the
  // position.
  for (PanelAnim& anim : layers->anims) {
    if (anim.kind != 0) continue;
    anim.kind = kind;
    anim.panel = panel - 1;
    anim.time = 0;
    anim.length = ticks;
    anim.easeParam = easeParam;
    for (int32_t i = 0; i < 4; ++i) {
      anim.target[i] = x[i];
      anim.target[4 + i] = y[i];
      anim.start[i] = p->corners[2 * i];
      anim.start[4 + i] = p->corners[2 * i + 1];
    }
    return;
  }
}

void ShakePanel(PicturePanel& p, int32_t ax, int32_t ay, int32_t speedX, int32_t speedY, bool randomAmp,
                bool randomStep, int32_t ticks) {
  ShakeAxisStart({&p.shakeAmpX, &p.shakeStepX, &p.shakeX, &p.shakeDirX}, ax, speedX, randomAmp, randomStep);
  ShakeAxisStart({&p.shakeAmpY, &p.shakeStepY, &p.shakeY, &p.shakeDirY}, ay, speedY, randomAmp, randomStep);
  p.shakeTicks = ticks;
}

// An openLength of 0 makes stepping, drawing and shaking skip the panel. Its corners and colours
// are kept.
void FreePanel(PicturePanel& p) {
  p.openLength = 0;
  p.shakeX = p.shakeY = 0;
  p.shakeTicks = 0;
}

void PlaceQuad(const PicturePanel& p, uint8_t dir, float fly, float k, float out[8]) {
  float dx, dy;
  DirectionVector(dir, &dx, &dy);
  // Shake offsets are held in tenths, and the integer division drops the fraction: 37 moves the
  // quad by 3 and -37 by -3.
  const float sx = static_cast<float>(p.shakeX / 10), sy = static_cast<float>(p.shakeY / 10);
  for (int32_t i = 0; i < 4; ++i) {
    // The factor k falls from near 1 to 0 as the panel opens. With a fly distance of 200 and k =
    // 0.25 the quad is 50 away from its place along the direction vector.
    out[2 * i] = p.corners[2 * i] + sx + dx * fly * k;
    out[2 * i + 1] = p.corners[2 * i + 1] + sy + dy * fly * k;
  }
}

// The unit vector from b to a; false when the points coincide.
bool Unit(float ax, float ay, float bx, float by, float* ux, float* uy) {
  const float dx = ax - bx, dy = ay - by;
  const float len = std::sqrt(dx * dx + dy * dy);
  // Written as a negated test so that a NaN length fails too. The outputs are then left unset.
  if (!(len > 0.0f)) return false;
  *ux = dx / len;
  *uy = dy / len;
  return true;
}

// Each corner's inner point is the corner; the outer point lies off both
// edges by 3 + 3 x |x of the other edge's direction|. A corner whose edges
// coincide or run on one line keeps the corner as its outer point.
void BuildBorderStrip(const float q[8], float strip[20]) {
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t prev = (i + 3) % 4, next = (i + 1) % 4;
    const float qx = q[2 * i], qy = q[2 * i + 1];
    float ox = qx, oy = qy;
    float ax, ay, bx, by;
    if (Unit(qx, qy, q[2 * prev], q[2 * prev + 1], &ax, &ay) && Unit(qx, qy, q[2 * next], q[2 * next + 1], &bx, &by)) {
      const float cross = std::fabs(ax * -by + ay * bx);  // |a . perp(b)| = |b . perp(a)|
      if (cross > 1e-6f) {
        // For a right-angled corner at (0, 0) with its neighbours to the right and below, a is (0,
        // -1), b is (-1, 0) and cross is 1. That gives wa = 3 and wb = 6, so the outer point is
        // (-3, -6): the border is 3 wide at the side and 6 high at the top.
        const float wa = 3.0f * std::fabs(ax) + 3.0f, wb = 3.0f * std::fabs(bx) + 3.0f;
        ox = qx + ax * wb / cross + bx * wa / cross;
        oy = qy + ay * wb / cross + by * wa / cross;
      }
    }
    strip[4 * i] = ox;
    strip[4 * i + 1] = oy;
    strip[4 * i + 2] = qx;
    strip[4 * i + 3] = qy;
  }
  // Repeats the first outer and inner pair at the end, which closes the ring: ten points make the
  // eight triangles DrawBorder asks for.
  std::copy(strip, strip + 4, strip + 16);
}

// Clamped before the cast, because converting a float outside the int16_t range is undefined.
// Adding a half turns 10.6 into 11.
int16_t Pixel(float v) { return static_cast<int16_t>(std::clamp(v + 0.5f, -32768.0f, 32767.0f)); }

void DrawFill(CTexMgr_Y& tex, const PicturePanel& p, int32_t z, uint8_t alpha) {
  ColorVertex v[4];
  // The corners run round the panel, but a triangle strip needs them in zigzag. This order gives
  // triangles 0-3-1 and 3-1-2, which share the diagonal from 3 to 1.
  static constexpr int32_t kOrder[4] = {0, 3, 1, 2};
  const uint32_t c = p.fillColour;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t k = kOrder[i];
    SetColorVertex(&v[i], Pixel(p.fillQuad[2 * k]), Pixel(p.fillQuad[2 * k + 1]), z, c >> 16 & 0xFF, c >> 8 & 0xFF,
                   c & 0xFF, alpha);
  }
  tex.DrawColorSpritesTinted(v, 2, kPrimTriangleStrip, 0xFFFFFFFFu);
}

void DrawBorder(CTexMgr_Y& tex, const PicturePanel& p, uint8_t alpha) {
  ColorVertex v[10];
  const uint32_t c = p.borderColour;
  for (int32_t i = 0; i < 10; ++i)
    SetColorVertex(&v[i], Pixel(p.borderStrip[2 * i]), Pixel(p.borderStrip[2 * i + 1]), 0, c >> 16 & 0xFF,
                   c >> 8 & 0xFF, c & 0xFF, alpha);
  tex.DrawColorSpritesTinted(v, 8, kPrimTriangleStrip, 0xFFFFFFFFu);
}

}  // namespace

// Unlike the other calls, this one needs layers to be non-null. The portrait table is only pointed
// to, so it has to outlive the layers' use of it.
void PictureLayersInit(PictureLayers* layers, PortraitTable* portraits) {
  std::memset(layers->panels, 0, sizeof(layers->panels));
  std::memset(layers->anims, 0, sizeof(layers->anims));
  layers->portraits = portraits;
}

void PanelCreate(PictureLayers* layers, int32_t panel, const float cornerX[4], const float cornerY[4],
                 int32_t borderDir, int32_t fillDir, float borderFly, float fillFly, int32_t openTicks) {
  PicturePanel* p = Panel(layers, panel);
  if (p == nullptr) return;
  SetCorners(p->corners, cornerX, cornerY);
  p->borderColour = 0xFF000000u;
  p->fillColour = 0xFFFFFFFFu;
  p->panelFlags = kPanelBorder | kPanelFillColour | kPanelFillFaint;
  p->borderDir = static_cast<uint8_t>(borderDir);
  p->fillDir = static_cast<uint8_t>(fillDir);
  p->borderFly = borderFly;
  p->fillFly = fillFly;
  p->closing = 0;
  // With openTicks below 1 the length is 0 and the panel counts as unused. Otherwise the count
  // starts at 0, and nothing is drawn until the first PanelStep.
  p->openLength = std::max(openTicks, 0);
  p->openCount = 0;
}

void PanelClose(PictureLayers* layers, int32_t panel, int32_t borderDir, int32_t fillDir, float borderFly,
                float fillFly, int32_t ticks) {
  PicturePanel* p = Panel(layers, panel);
  if (p == nullptr) return;
  p->closing = 1;
  p->borderDir = static_cast<uint8_t>(borderDir);
  p->fillDir = static_cast<uint8_t>(fillDir);
  p->borderFly = borderFly;
  p->fillFly = fillFly;
  // Closing starts from the full count even if the panel was still opening, and PanelStep counts
  // it down to 0. Below one tick the panel is freed at once.
  p->openLength = p->openCount = std::max(ticks, 0);
  if (ticks < 1) FreePanel(*p);
}

void PanelSetColours(PictureLayers* layers, int32_t panel, int32_t borderR, int32_t borderG, int32_t borderB,
                     int32_t fillR, int32_t fillG, int32_t fillB) {
  PicturePanel* p = Panel(layers, panel);
  if (p == nullptr) return;
  // Each component keeps its low 8 bits, so 256 becomes 0; 255, 128, 0 packs to 0xFFFF8000.
  // Drawing takes its alpha from the opening progress, not from the top byte.
  auto pack = [](int32_t r, int32_t g, int32_t b) {
    return 0xFF000000u | static_cast<uint32_t>(r & 0xFF) << 16 | static_cast<uint32_t>(g & 0xFF) << 8 |
           static_cast<uint32_t>(b & 0xFF);
  };
  p->borderColour = pack(borderR, borderG, borderB);
  p->fillColour = pack(fillR, fillG, fillB);
}

void PanelSetFlags(PictureLayers* layers, int32_t panel, int32_t border, int32_t mode) {
  PicturePanel* p = Panel(layers, panel);
  if (p == nullptr) return;
  uint32_t flags = (p->panelFlags & ~kPanelBorder) | (border & 1);
  // Mode 0 draws no fill colour, mode 2 the full colour, and other values the faint colour that
  // PanelCreate sets.
  flags &= ~(kPanelFillColour | kPanelFillFaint);
  if (mode == 2) flags |= kPanelFillColour;
  else if (mode != 0) flags |= kPanelFillColour | kPanelFillFaint;
  p->panelFlags = flags;
}

// The offset is added to the corners as they are now, so for a panel already on the move it counts
// from the point reached so far.
void PanelMove(PictureLayers* layers, int32_t panel, int32_t kind, float dx, float dy, float easeParam,
               int32_t ticks) {
  const PicturePanel* p = Panel(layers, panel);
  if (p == nullptr) return;
  float x[4], y[4];
  for (int32_t i = 0; i < 4; ++i) {
    x[i] = p->corners[2 * i] + dx;
    y[i] = p->corners[2 * i + 1] + dy;
  }
  StartMove(layers, panel, kind, x, y, easeParam, ticks);
}

void PanelMoveTo(PictureLayers* layers, int32_t panel, int32_t kind, const float cornerX[4],
                 const float cornerY[4], float easeParam, int32_t ticks) {
  StartMove(layers, panel, kind, cornerX, cornerY, easeParam, ticks);
}

void PanelShake(PictureLayers* layers, int32_t panel, int32_t ax, int32_t ay, int32_t speedX, int32_t speedY,
                int32_t randomAmp, int32_t randomStep, int32_t ticks) {
  if (layers == nullptr) return;
  if (panel == kShakeAllPanels) {
    for (PicturePanel& p : layers->panels)
      if (p.openLength > 0) ShakePanel(p, ax, ay, speedX, speedY, randomAmp != 0, randomStep != 0, ticks);
    return;
  }
  PicturePanel* p = Panel(layers, panel);
  // The two random flags apply only when all panels are shaken; a single panel gets both as false.
  if (p != nullptr && p->openLength > 0) ShakePanel(*p, ax, ay, speedX, speedY, false, false, ticks);
}

// Moves run before the panels are placed, so the quads built below already use this tick's
// corners.
void PanelStep(PictureLayers* layers) {
  if (layers == nullptr) return;
  for (PanelAnim& anim : layers->anims) {
    if (anim.kind == 0) continue;
    PicturePanel& p = layers->panels[anim.panel];
    ++anim.time;
    // On the last tick the corners take the target itself, whatever the easing returns, so no
    // rounding error remains.
    const bool done = anim.time >= anim.length;
    const float t = static_cast<float>(anim.time) / static_cast<float>(anim.length);
    const float e = EaseFraction(anim.kind, t, anim.easeParam);
    for (int32_t i = 0; i < 4; ++i) {
      for (int32_t axis = 0; axis < 2; ++axis) {
        const float from = anim.start[4 * axis + i], to = anim.target[4 * axis + i];
        p.corners[2 * i + axis] = done ? to : from + (to - from) * e;
      }
    }
    if (done) anim = PanelAnim{};
  }
  for (PicturePanel& p : layers->panels) {
    if (p.openLength == 0) continue;
    if (p.closing != 0) {
      if (p.openCount > 0) --p.openCount;
      // The freed panel must be skipped here, since its openLength is now 0 and the fraction below
      // would divide by it.
      if (p.openCount == 0) {
        FreePanel(p);
        continue;
      }
    } else if (p.openCount < p.openLength) {
      ++p.openCount;
    }
    ShakeTick({&p.shakeAmpX, &p.shakeStepX, &p.shakeX, &p.shakeDirX},
              {&p.shakeAmpY, &p.shakeStepY, &p.shakeY, &p.shakeDirY}, &p.shakeTicks);
    // The exponent below 1 makes the panel cover most of its way early: at 5 of 10 ticks, 0.5 to
    // the power 0.65 is about 0.64, leaving k at about 0.36.
    const float k =
        1.0f - std::pow(static_cast<float>(p.openCount) / static_cast<float>(p.openLength), 0.65f);
    PlaceQuad(p, p.borderDir, p.borderFly, k, p.borderQuad);
    PlaceQuad(p, p.fillDir, p.fillFly, k, p.fillQuad);
    BuildBorderStrip(p.borderQuad, p.borderStrip);
  }
}

void PictureLayersDraw(PictureLayers* layers) {
  if (layers == nullptr || layers->portraits == nullptr) return;
  // Panels are drawn only while at least one portrait is shown with a picture; otherwise the whole
  // pass is skipped.
  bool any = false;
  for (const Portrait& p : layers->portraits->portraits) any = any || (p.shown != 0 && p.picture >= 0);
  if (!any) return;
  CGame* game = GetGame();
  if (game == nullptr || game->kernel == nullptr || game->texMgr == nullptr) return;
  GraphicSystem& gs = *game->kernel;
  CTexMgr_Y& tex = *game->texMgr;
  gs.SetRenderState(kStDepthWrite, 0, 0);
  gs.SetRenderState(kStState9, 0, 0);
  gs.SetRenderState(kStDepthTest, 0, 0);
  gs.SetRenderState(kStState22, 65535, 0);
  PortraitDraw(layers->portraits, 0);
  for (int32_t n = 1; n <= kPicturePanels; ++n) {
    const PicturePanel& p = layers->panels[n - 1];
    if (p.openLength == 0 || p.openCount == 0) continue;
    // Panels lie 100 apart in depth, 65435 for the first and 65335 for the second, which leaves
    // room for portraits 50 above each fill.
    const int32_t z = 65435 - 100 * (n - 1);
    const auto a = static_cast<uint8_t>(std::clamp(255 * p.openCount / p.openLength, 0, 255));
    {
      HiResScope hiRes(game->global);
      // The shifts come to about five eighths of the alpha: 255 gives 63 - 31 + 127 = 159.
      const uint8_t fillAlpha = (p.panelFlags & kPanelFillFaint) != 0
                                    ? static_cast<uint8_t>((a >> 2) - (a >> 3) + (a >> 1))
                                    : a;
      const bool colour = (p.panelFlags & kPanelFillColour) != 0;
      // Without a fill colour the quad is still drawn, in a blend that keeps the picture, because
      // its depth is needed to cut the portraits to the panel.
      if (!colour) gs.SetRenderState(kStBlend, kBlendKeepColour, 0);
      // The depth test passes everywhere while depth is written, so the fill's depth replaces
      // whatever earlier panels left there.
      gs.SetRenderState(kStDepthFunc, kDepthAlways, 0);
      gs.SetRenderState(kStDepthWrite, 1, 0);
      gs.SetRenderState(kStState9, 0, 0);
      gs.SetRenderState(kStDepthTest, 1, 0);
      DrawFill(tex, p, z, fillAlpha);
      if (colour) gs.SetRenderState(kStBlend, kBlendAlpha, 0);
      gs.SetRenderState(kStDepthWrite, 0, 0);
      gs.SetRenderState(kStState9, 1, 0);
      gs.SetRenderState(kStDepthTest, 1, 0);
      gs.SetRenderState(kStDepthFunc, kDepthGreater, 0);
      gs.SetRenderState(kStBlend, kBlendAlpha, 0);
    }
    // Its portraits lie 50 above the fill: only inside it do they pass.
    PortraitDraw(layers->portraits, n);
    HiResScope hiRes(game->global);
    gs.SetRenderState(kStDepthWrite, 0, 0);
    gs.SetRenderState(kStState9, 0, 0);
    // With the depth test off, the border is drawn over the panel's portraits and is not cut by
    // the fill.
    gs.SetRenderState(kStDepthTest, 0, 0);
    gs.SetRenderState(kStDepthFunc, 0, 0);
    if ((p.panelFlags & kPanelBorder) != 0) DrawBorder(tex, p, a);
  }
  // Drawn after all panels, so these portraits cover them.
  PortraitDraw(layers->portraits, kPortraitLayerFront);
}
