// Window drawing: the pool's draw walk, a window's draw with its six kinds
// of primitive, its text, outline ring, scroll bar and cursor corners, and
// least bodies of the presentation draws not built yet.
#include "ui/window_draw.h"

#include <algorithm>
#include <cmath>

#include "actor/screen_effects.h"
#include "game/scene/game.h"
#include "graphics/device/graphic_system.h"
#include "render/frame_panel.h"
#include "render/tex_mgr_y.h"
#include "render/text_renderer.h"
#include "render/vertex2d.h"
#include "shell/display.h"
#include "shell/global.h"
#include "ui/menu_window.h"
#include "ui/window_game.h"
#include "ui/window_pool.h"

namespace {

constexpr int32_t kStateBlend = 0;
constexpr int32_t kStateAlphaTest = 2;
constexpr int32_t kBlendAlpha = 0;
constexpr int32_t kBlendAdd = 1;
constexpr int32_t kBlendMultiply = 2;
constexpr float kHiddenAlpha = 0.001f;
// The ring reaches 2 units to each side of the edge, 4 in all.
constexpr int32_t kRingHalfWidth = 2;
constexpr uint32_t kNoTint = 0xFFFFFFFFu;
constexpr int32_t kTextSizeFull = 16;
constexpr int32_t kNoCharacterLimit = 99999;

// Cursor corners and the scroll-bar thumb on the shared menu texture.
constexpr int32_t kCorner = 48;
// Texture positions of the pieces, each 48 square; together they cover 384 to 480 across and 0 to
// 96 down.
constexpr float kCornerU[2] = {384.0f, 432.0f};  // left pieces, right pieces
constexpr float kCornerV[2] = {0.0f, 48.0f};     // top pieces, bottom pieces
constexpr int32_t kTrackWidth = 6;
// The least thumb height: the two ends of 16 leave 16 for the middle piece.
constexpr int32_t kThumbMin = 48;
constexpr int32_t kThumbEnd = 16;
constexpr float kThumbU[2] = {1008.0f, 1024.0f};
constexpr float kThumbV[4] = {976.0f, 992.0f, 1008.0f, 1024.0f};
// Offsets from the bar's x. The thumb is 16 wide, and from -5 to 11 its centre is at 3, the middle
// of the track of 6.
constexpr int32_t kThumbLeft = -5;
constexpr int32_t kThumbRight = 11;

// The pace of a take-over glide. Linear moves evenly; the square root starts fast and slows down,
// so a quarter of the way through it has covered half the distance.
enum class Glide { kNone, kLinear, kSquareRoot };

// Edges and opacity are kept together because a glide blends all five.
struct Box {
  float left, top, right, bottom;
  float opacity;
};

// Gives null for a null manager or one of another type; the callers then leave out what needs the
// sprite calls.
CTexMgr_Y* GameTex(CTexMgr* tex) { return dynamic_cast<CTexMgr_Y*>(tex); }

TexSlot MenuTexture() {
  const CGame* game = GetWindowGame();
  return game != nullptr && game->global != nullptr ? game->global->system_textures[kTexMenuCommon] : -1;
}

// The window's rectangle at its origin; offset moves its top-left corner
// (the text's own offset).
Box WindowBox(const CKrQuiWindowBase& w, float offsetX = 0.0f, float offsetY = 0.0f) {
  Box b{};
  b.left = w.params.x + w.screenX + w.params.scrollX + offsetX;
  b.top = w.params.y + w.screenY + w.params.scrollY + offsetY;
  // Size is counted from the shifted corner, so an offset moves the whole box and does not shrink
  // it.
  b.right = b.left + w.params.width;
  b.bottom = b.top + w.params.height;
  b.opacity = w.alpha;
  return b;
}

// While a take-over glide runs, the edges and the opacity are blended from
// the rectangle taken over.
void GlideBox(const CKrQuiWindowBase& w, Glide glide, Box* b) {
  // A negative progress means that no glide runs. Past this test t starts at 0, the rectangle
  // taken over, and reaches 1 at the window's own; the square root below relies on its not being
  // negative.
  if (glide == Glide::kNone || w.moveProgress < 0.0f) return;
  float t = w.moveProgress / kWindowMoveSteps;
  if (glide == Glide::kSquareRoot) t = std::sqrt(t);
  const auto blend = [t](float from, float to) { return from * (1.0f - t) + to * t; };
  b->left = blend(w.moveFrom[0], b->left);
  b->top = blend(w.moveFrom[1], b->top);
  b->right = blend(w.moveFrom[2], b->right);
  b->bottom = blend(w.moveFrom[3], b->bottom);
  b->opacity = blend(w.moveFromAlpha, b->opacity);
}

Box GlidedBox(const CKrQuiWindowBase& w, Glide glide, float offsetX = 0.0f, float offsetY = 0.0f) {
  Box b = WindowBox(w, offsetX, offsetY);
  GlideBox(w, glide, &b);
  return b;
}

// Both centres are taken before an edge moves. Edges 100 and 200 at scale 1.2 keep the centre 150
// and become 90 and 210.
void ScaleAboutCentre(Box* b, float scale) {
  const float cx = (b->left + b->right) * 0.5f;
  const float cy = (b->top + b->bottom) * 0.5f;
  b->left = cx + (b->left - cx) * scale;
  b->right = cx + (b->right - cx) * scale;
  b->top = cy + (b->top - cy) * scale;
  b->bottom = cy + (b->bottom - cy) * scale;
}

void SetBlend(GraphicSystem* graphics, int32_t blend) {
  if (graphics != nullptr) graphics->SetRenderState(kStateBlend, blend, 0);
}

// The glow is drawn additively over the window's own drawing.
bool Glows(const CKrQuiWindowBase& w) { return w.glow > 0.0f && w.IsActive() != 0; }

// The cast keeps the low eight bits after the shift: 16 gives red, 8 green and 0 blue.
uint8_t Channel(uint32_t colour, int32_t shift) { return static_cast<uint8_t>(colour >> shift); }

}  // namespace

// ---- the draw walk ---------------------------------------------------------------

MenuUnitsScope::MenuUnitsScope() {
  CGame* game = GetWindowGame();
  if (game != nullptr && game->global != nullptr) {
    // The old value is saved only when there is a game, and the destructor makes the same test
    // before it puts the value back. The layout push needs no game and is matched by a pop in
    // either case.
    pixels_ = game->global->pixel_coord;
    game->global->pixel_coord = 1;
  }
  PushHiResLayout();
}

// Puts back the saved value and not a fixed one: children open scopes inside their parent's, and
// the end of an inner scope must leave the outer one's setting standing.
MenuUnitsScope::~MenuUnitsScope() {
  CGame* game = GetWindowGame();
  if (game != nullptr && game->global != nullptr) game->global->pixel_coord = pixels_;
  PopHiResLayout();
}

void BlendMoveFrom(const CKrQuiWindowBase& w, float* x, float* y, float* a) {
  if (w.moveProgress < 0.0f) return;
  // A point goes in as a box without size. The right and bottom edges are blended too, but only
  // the corner and the opacity are written back.
  Box b{*x, *y, *x, *y, *a};
  GlideBox(w, Glide::kSquareRoot, &b);
  *x = b.left;
  *y = b.top;
  *a = b.opacity;
}

void BlendMoveFromRect(const CKrQuiWindowBase& w, float rect[4], float* a) {
  Box b{rect[0], rect[1], rect[2], rect[3], *a};
  // Uses the same square-root pace as DrawImage and DrawCursor, so a rectangle blended here keeps
  // step with them.
  GlideBox(w, Glide::kSquareRoot, &b);
  rect[0] = b.left;
  rect[1] = b.top;
  rect[2] = b.right;
  rect[3] = b.bottom;
  *a = b.opacity;
}

void BlendMoveFromLinear(const CKrQuiWindowBase& w, float* x, float* y, float* a) {
  // With no opacity passed, the window's alpha only fills the field and is not written back.
  Box b{*x, *y, *x, *y, a != nullptr ? *a : w.alpha};
  GlideBox(w, Glide::kLinear, &b);
  *x = b.left;
  *y = b.top;
  if (a != nullptr) *a = b.opacity;
}

// Draw clears the mark and takes the children along, so a child already drawn through its parent
// is passed over when the walk reaches it.
void DrawAllWindows(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  for (uint32_t i = 0; i < WindowPoolCount(); ++i) {
    CKrQuiWindowBase* w = WindowPoolAt(i);
    if (w->drawPending != 0) w->Draw(graphics, tex, text);
  }
}

// Draws the window's own body, then its text, its children and last the focus cursor, so each lies
// over the one before.
void CKrQuiWindowBase::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  if (drawPending == 0) return;
  // Cleared before the alpha test, so a hidden window does not stay marked; the system menu, for
  // one, does not step while its mark stands.
  drawPending = 0;
  if (alpha <= kHiddenAlpha) return;  // with all its children
  const MenuUnitsScope units;

  const int32_t wanted = params.blend == 1 ? kBlendAdd : params.blend == 2 ? kBlendMultiply : kBlendAlpha;
  // Without a graphics system the old mode is taken as equal to the wanted one, so neither the
  // change nor the restore below is tried.
  const int32_t before = graphics != nullptr ? graphics->GetRenderStateValue(kStateBlend) : wanted;
  if (before != wanted) SetBlend(graphics, wanted);
  switch (params.drawKind) {
    case kWindowDrawImage: DrawImage(graphics, tex); break;
    case kWindowDrawFrame3Vertical: DrawFrame3(graphics, tex, 0); break;
    case kWindowDrawFrame3Horizontal: DrawFrame3(graphics, tex, 1); break;
    case kWindowDrawFrame9: DrawFrame9(graphics, tex); break;
    case kWindowDrawOutlineBox: DrawOutlineBox(graphics, tex); break;
    case kWindowDrawBand: DrawBand(graphics, tex); break;
    default: break;
  }
  if (params.text[0] != '\0') {
    // Headless runs draw without a text renderer.
    const bool fullSize = params.partValue != 0 && text != nullptr;
    // The size is set back to 0 after the text, because the same renderer is passed on to the
    // children.
    if (fullSize) SetTextSize(text, kTextSizeFull);
    DrawText(graphics, tex, text);
    if (fullSize) SetTextSize(text, 0);
  }
  // Restored before the children draw, so that they do not inherit this window's blend mode.
  if (before != wanted) SetBlend(graphics, before);

  // Focused children last, so that a focused button lies over its
  // neighbours.
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (int32_t i = 0; i < childCount; ++i) {
      CKrQuiWindowBase* c = children[i];
      // The first pass takes children whose focus count is 0, the second the others.
      if (c != nullptr && (c->GetFocusCount() != 0) == (pass == 1)) c->Draw(graphics, tex, text);
    }
  }
  DrawFocusCursor();
}

// ---- the six kinds -----------------------------------------------------------------

void CKrQuiWindowBase::DrawImage(GraphicSystem* graphics, CTexMgr* tex) {
  Box b = WindowBox(*this);
  // The parts of a scaled (pulsing) parent spread with it.
  const CKrQuiWindowBase* p = LiveParent();
  // The part moves away from the parent's centre and keeps its own size. With a parent scale of
  // 1.1 and a part whose centre lies 50 to the right, the shift is 50 times 0.1, so 5 to the
  // right.
  if (p != nullptr && p->scale != 1.0f) {
    // The part's own scroll is used here on purpose of the difference: it is in both centres, so
    // it drops out of the distance between them.
    const float pcx = p->params.x + p->screenX + params.scrollX + p->params.width * 0.5f;
    const float pcy = p->params.y + p->screenY + params.scrollY + p->params.height * 0.5f;
    const float sx = ((b.left + b.right) * 0.5f - pcx) * (p->scale - 1.0f);
    const float sy = ((b.top + b.bottom) * 0.5f - pcy) * (p->scale - 1.0f);
    b.left += sx;
    b.right += sx;
    b.top += sy;
    b.bottom += sy;
  }
  GlideBox(*this, Glide::kSquareRoot, &b);
  // Comes after the glide, so the window grows about the centre at which it is drawn in this
  // frame.
  if (scale != 1.0f) ScaleAboutCentre(&b, scale);

  uint32_t add = 0;
  // A flash outranks the glow, and both are capped at 1. A flash of 0.5 gives the grey 127, so
  // 0xFF7F7F7F is added to the image; with neither, the added colour stays 0.
  const float addGrey = flash > 0.0f ? std::min(flash, 1.0f) : Glows(*this) ? std::min(glow, 1.0f) : 0.0f;
  if (flash > 0.0f || Glows(*this)) {
    const auto g = static_cast<uint32_t>(addGrey * 255.0f);
    add = 0xFF000000u | g << 16 | g << 8 | g;
  }
  CTexMgr_Y* game = GameTex(tex);
  if (game != nullptr && texture >= 0) {
    const auto w = static_cast<float>(game->GetWidth(texture));
    const auto h = static_cast<float>(game->GetHeight(texture));
    // Keeps the divisions below from a zero size.
    if (w > 0.0f && h > 0.0f) {
      // The texture edges are drawn in by half a texel, so that filtering does not pick up
      // neighbouring images. Texels 0 to 64 of a texture 256 wide become 0.5/256 to 63.5/256.
      game->DrawSpriteEx(texture, b.left, b.top, b.right, b.bottom, (params.texLeft + 0.5f) / w,
                         (params.texTop + 0.5f) / h, (params.texRight - 0.5f) / w, (params.texBottom - 0.5f) / h,
                         0.0f, b.opacity, params.rotation, colour, add);
    }
  }
  if (outline > 0.0f)
    DrawOutline(graphics, tex, b.left, b.top, b.right, b.bottom, outline, colour, params.outlineColour,
                kRingHalfWidth);
}

namespace {

enum class Cut { kColumn, kRow, kNine };

// A frame cut in three or nine: the end pieces keep their texture size, the
// middle stretches; its glow is added over it, then its outline.
void DrawCutFrame(CKrQuiWindowBase& w, GraphicSystem* graphics, CTexMgr* tex, Cut cut) {
  const Box b = GlidedBox(w, Glide::kLinear);
  const WindowParams& p = w.params;
  // The cuts count from the image's left and top edge. With texels 100 to 164 and cuts at 16 and
  // 48, the right piece is 164 - 148 = 16 wide, so a box from 0 to 200 is split at 16 and 184 and
  // the middle takes the 168 between.
  const float xs[4] = {b.left, b.left + p.cut1X, b.right - (p.texRight - (p.cut2X + p.texLeft)), b.right};
  const float ys[4] = {b.top, b.top + p.cut1Y, b.bottom - (p.texBottom - (p.cut2Y + p.texTop)), b.bottom};
  FrameRecord record{};
  switch (cut) {
    case Cut::kRow:
      SetFrameRow3(&record, xs[0], xs[1], xs[2], xs[3], b.top, b.bottom, p.texLeft, p.texTop, p.texRight,
                   p.texBottom);
      break;
    case Cut::kColumn:
      SetFrameColumn3(&record, b.left, b.right, ys[0], ys[1], ys[2], ys[3], p.texLeft, p.texTop, p.texRight,
                      p.texBottom);
      break;
    case Cut::kNine:
      SetFrameRect9(&record, xs[0], xs[1], xs[2], xs[3], ys[0], ys[1], ys[2], ys[3], p.texLeft, p.texTop,
                    p.texRight, p.texBottom);
      break;
  }
  if (tex != nullptr) {
    DrawFramePanel(*tex, w.texture, record, b.opacity, w.colour);
    if (Glows(w)) {
      // The same record is drawn again with the glow as its opacity, so the glow covers exactly
      // the frame's pieces. The blend mode must go back afterwards, or the outline would be added
      // too.
      SetBlend(graphics, kBlendAdd);
      DrawFramePanel(*tex, w.texture, record, w.glow, w.colour);
      SetBlend(graphics, kBlendAlpha);
    }
  }
  if (w.outline > 0.0f)
    w.DrawOutline(graphics, tex, b.left, b.top, b.right, b.bottom, w.outline, w.colour, p.outlineColour,
                  kRingHalfWidth);
}

}  // namespace

void CKrQuiWindowBase::DrawFrame3(GraphicSystem* graphics, CTexMgr* tex, int32_t horizontal) {
  // Horizontal means three pieces side by side; 0 means three stacked from top to bottom.
  DrawCutFrame(*this, graphics, tex, horizontal != 0 ? Cut::kRow : Cut::kColumn);
}

void CKrQuiWindowBase::DrawFrame9(GraphicSystem* graphics, CTexMgr* tex) {
  DrawCutFrame(*this, graphics, tex, Cut::kNine);
}

void CKrQuiWindowBase::DrawOutlineBox(GraphicSystem* graphics, CTexMgr* tex) {
  // The plain box is used, so a take-over glide does not move this kind. The window's alpha is the
  // ring's strength and the fill colour its colour.
  const Box b = WindowBox(*this);
  DrawOutline(graphics, tex, b.left, b.top, b.right, b.bottom, alpha, colour, params.fillColour,
              params.outlineWidth);
  if (Glows(*this)) {
    SetBlend(graphics, kBlendAdd);
    DrawOutline(graphics, tex, b.left, b.top, b.right, b.bottom, glow, colour, params.fillColour, kRingHalfWidth);
    SetBlend(graphics, kBlendAlpha);
  }
}

void CKrQuiWindowBase::DrawBand(GraphicSystem* graphics, CTexMgr* tex) {
  const Box b = GlidedBox(*this, Glide::kLinear);
  const uint32_t fill = params.fillColour;
  // The fill colour's own alpha byte scales the opacity: 0x80 at a box opacity of 1 gives about
  // 0.5.
  const float opacity = b.opacity * static_cast<float>(fill >> 24) / 255.0f;
  // The clamps keep the lines in order from left to right whatever the cuts are. In a box from 0
  // to 100, a first cut of 150 gives x1 = 150, x2 is held to 100, and x1 is then drawn back to
  // 100.
  float x1 = std::max(b.left, b.left + params.cut1X);
  const float x2 = std::min(b.right, std::max(x1, b.left + params.cut2X));
  x1 = std::min(x1, x2);
  const float xs[4] = {b.left, x1, x2, b.right};
  const uint8_t r = Channel(fill, 16);
  const uint8_t g = Channel(fill, 8);
  const uint8_t bl = Channel(fill, 0);
  ColorVertex v[8];
  // A pair (bottom, then top) at each line, with the alphas at the ends and
  // inside.
  const auto fillBand = [&](uint8_t ends, uint8_t inner) {
    for (int32_t i = 0; i < 4; ++i) {
      const uint8_t a = i == 0 || i == 3 ? ends : inner;
      const auto x = static_cast<int16_t>(xs[i]);
      SetColorVertex(&v[2 * i], x, static_cast<int16_t>(b.bottom), 0, r, g, bl, a);
      SetColorVertex(&v[2 * i + 1], x, static_cast<int16_t>(b.top), 0, r, g, bl, a);
    }
  };
  CTexMgr_Y* game = GameTex(tex);
  if (game != nullptr) {
    // Alpha 0 at the two ends and full between the cuts makes the band fade in and out sideways.
    fillBand(0, AlphaByte(opacity));
    // The test runs with reference 1 during the draw, since a higher one would cut off the faint
    // ends of the fade. The value returned is kept so that the state can be put back below.
    const int32_t reference = graphics != nullptr ? graphics->SetRenderState(kStateAlphaTest, 1, 1) : 1;
    // Eight vertices in a strip make six triangles, two for each of the three sections.
    game->DrawColorSpritesTinted(v, 6, kPrimTriangleStrip, kNoTint);
    if (graphics != nullptr) {
      if (reference < 1) {
        graphics->SetRenderState(kStateAlphaTest, 0, 31);
      } else {
        graphics->SetRenderState(kStateAlphaTest, 1, reference);
      }
    }
    if (Glows(*this)) {
      // The glow lies over the whole band, ends included.
      fillBand(AlphaByte(glow), AlphaByte(glow));
      SetBlend(graphics, kBlendAdd);
      game->DrawColorSpritesTinted(v, 6, kPrimTriangleStrip, kNoTint);
      SetBlend(graphics, kBlendAlpha);
    }
  }
  if (outline > 0.0f)
    DrawOutline(graphics, tex, b.left, b.top, b.right, b.bottom, outline, colour, params.outlineColour,
                kRingHalfWidth);
}

// ---- text, ring, scroll bar, cursor -----------------------------------------------

void CKrQuiWindowBase::DrawText(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  if (text == nullptr) return;
  uint32_t textColour = params.textColour;
  // The window's colour tints the text as well.
  MulColor(&textColour, colour);
  const Box b = GlidedBox(*this, Glide::kLinear, params.textX, params.textY);
  float left = b.left;
  const auto size = static_cast<int32_t>(std::lround(params.textSize));
  // 1 centres and 2 aligns to the right within the text box: a text 120 wide in a box of 200 moves
  // by 40 or by 80. Other values stay at the left.
  if (params.textAlign == 1 || params.textAlign == 2) {
    int32_t w = 0;
    MeasureTaggedText(text, params.text, size, params.textScale, &w, nullptr, nullptr);
    const float room = params.textBoxWidth - static_cast<float>(w);
    left += params.textAlign == 1 ? room / 2.0f : room;
  }
  int32_t w1 = 0;
  // Measured again at scale 1, because the width limit is compared with the unscaled text.
  MeasureTaggedText(text, params.text, size, 1.0f, &w1, nullptr, nullptr);
  const auto natural = static_cast<float>(w1);
  float xscale = params.textScale;
  // A text 300 wide with a limit of 240 is squeezed to 0.8, or to textScale when that is smaller.
  // A limit of 1 or less means none.
  if (params.textMaxWidth > 1.0f && natural > 1.0f && natural > params.textMaxWidth)
    xscale = std::min(params.textMaxWidth / natural, params.textScale);
  // Adding a half before the cast rounds positions from 0 upwards to the nearest whole unit.
  const auto x = static_cast<int32_t>(left + 0.5f);
  const auto y = static_cast<int32_t>(b.top + 0.5f);
  DrawTaggedText(text, x, y, params.text, size, b.opacity, xscale, kNoCharacterLimit, 0, textColour,
                 params.textStyle);
  if (Glows(*this)) {
    SetBlend(graphics, kBlendAdd);
    DrawTaggedText(text, x, y, params.text, size, glow, xscale, kNoCharacterLimit, 0, textColour, params.textStyle);
    SetBlend(graphics, kBlendAlpha);
  }
  if (outline > 0.0f)
    DrawOutline(graphics, tex, left, b.top, b.right, b.bottom, outline, colour, params.outlineColour,
                kRingHalfWidth);
}

void CKrQuiWindowBase::DrawOutline(GraphicSystem*, CTexMgr* tex, float left, float top, float right, float bottom,
                                   float intensity, uint32_t, uint32_t outlineColour, int32_t halfWidth) {
  CTexMgr_Y* game = GameTex(tex);
  if (game == nullptr) return;
  uint32_t c = outlineColour;
  MulColor(&c, colour);
  // The intensity alone sets the ring's alpha; the alpha byte of outlineColour is not read. Values
  // above 1, as a glow may have, count as 1.
  const auto a = static_cast<uint8_t>(std::clamp(intensity, 0.0f, 1.0f) * 255.0f);
  const auto l = static_cast<int32_t>(left);
  const auto t = static_cast<int32_t>(top);
  const auto r = static_cast<int32_t>(right);
  const auto bo = static_cast<int32_t>(bottom);
  const int32_t w = halfWidth;
  // A closed ring from w inside to w outside the rectangle.
  const int32_t points[10][2] = {{l + w, t + w},   {l - w, t - w},   {r - w, t + w},  {r + w, t - w},
                                 {r - w, bo - w},  {r + w, bo + w},  {l + w, bo - w}, {l - w, bo + w},
                                 {l + w, t + w},   {l - w, t - w}};
  // The points go round in pairs, inner then outer, and the first pair comes again at the end to
  // close the ring: eight triangles, two for each side. With a half-width of 2, a left edge at 10
  // gives a band from 8 to 12.
  ColorVertex v[10];
  for (int32_t i = 0; i < 10; ++i)
    SetColorVertex(&v[i], static_cast<int16_t>(points[i][0]), static_cast<int16_t>(points[i][1]), 0,
                   Channel(c, 16), Channel(c, 8), Channel(c, 0), a);
  game->DrawColorSpritesTinted(v, 8, kPrimTriangleStrip, kNoTint);
}

void CKrQuiWindowBase::DrawScrollBar(GraphicSystem* graphics, CTexMgr* tex, float x, float y, int32_t height,
                                     float alpha, float startRatio, float endRatio) {
  // Nothing of the window itself is used, so code without a window can call the free function
  // directly.
  DrawScrollBarAt(graphics, tex, x, y, height, alpha, startRatio, endRatio);
}

void DrawScrollBarAt(GraphicSystem*, CTexMgr* tex, float x, float y, int32_t height, float alpha, float startRatio,
                     float endRatio) {
  if (tex == nullptr) return;
  const auto ix = static_cast<int32_t>(x);
  const auto iy = static_cast<int32_t>(y);
  // The track gets half the bar's alpha, so the thumb stands out against it.
  tex->FillRect(ix, iy, ix + kTrackWidth, iy + height, 0xFF000000u, 0.0f, alpha / 2.0f, 0.0f);

  const auto h = static_cast<float>(height);
  auto top = std::max(0, static_cast<int32_t>(std::lround(h * startRatio)));
  auto bottom = std::min(height, static_cast<int32_t>(std::lround(h * endRatio)));
  // A thumb that is too short grows both ways and is then pushed back inside. At height 200 with
  // ratios 0.9 and 1 it runs from 180 to 200; the missing 28 make it 166 to 214, and the shift by
  // 14 gives 152 to 200. This fits only bars at least 48 high.
  if (bottom - top < kThumbMin) {
    const int32_t missing = kThumbMin - (bottom - top);
    bottom += missing / 2;
    top -= missing - missing / 2;
    if (top < 0) {
      bottom -= top;
      top = 0;
    } else if (bottom > height) {
      top -= bottom - height;
      bottom = height;
    }
  }
  CTexMgr_Y* game = GameTex(tex);
  if (game == nullptr) return;
  // The ends keep their height of 16 and only the middle row stretches; the four rows match those
  // of kThumbV.
  const float rows[4] = {y + static_cast<float>(top), y + static_cast<float>(top + kThumbEnd),
                         y + static_cast<float>(bottom - kThumbEnd), y + static_cast<float>(bottom)};
  const float columns[2] = {x + kThumbLeft, x + kThumbRight};
  SpriteVertex v[8];
  const uint8_t a = AlphaByte(alpha);
  for (int32_t row = 0; row < 4; ++row) {
    for (int32_t side = 0; side < 2; ++side)
      SetSpriteVertex(&v[row * 2 + side], static_cast<int16_t>(columns[side]), static_cast<int16_t>(rows[row]), 0,
                      255, 255, 255, a, kThumbU[side], kThumbV[row]);
  }
  // One strip of six triangles covers the three stacked pieces.
  game->DrawSpritesTinted(MenuTexture(), v, 6, kPrimTriangleStrip, kNoTint);
}

void CKrQuiWindowBase::DrawCursor() {
  CGame* game = GetWindowGame();
  if (game == nullptr || game->texMgr == nullptr) return;
  Box b = GlidedBox(*this, Glide::kSquareRoot);
  // The cursor values are added to each edge, so negative left and top values and positive right
  // and bottom ones widen the frame.
  b.left += params.cursorLeft;
  b.top += params.cursorTop;
  b.right += params.cursorRight;
  b.bottom += params.cursorBottom;
  // Scaling after the margins lets them grow with a pulsing window.
  ScaleAboutCentre(&b, scale);
  const auto l = static_cast<int32_t>(std::lround(b.left));
  const auto t = static_cast<int32_t>(std::lround(b.top));
  const auto r = static_cast<int32_t>(std::lround(b.right));
  const auto bo = static_cast<int32_t>(std::lround(b.bottom));
  // The right and bottom pieces end at the edge, so they start 48 before it: a box from 100 to 300
  // has pieces at 100 to 148 and at 252 to 300.
  const int32_t xs[2] = {l, r - kCorner};
  const int32_t ys[2] = {t, bo - kCorner};
  const uint8_t a = AlphaByte(b.opacity);
  SpriteVertex20 pairs[8];
  // Top-left, top-right, bottom-left, bottom-right.
  for (int32_t row = 0; row < 2; ++row) {
    for (int32_t side = 0; side < 2; ++side) {
      const int32_t i = row * 2 + side;
      // Each piece is given by two vertices, its top-left and bottom-right corners, so the four
      // pieces fill the eight entries.
      SetRectVertexPair(&pairs[2 * i], static_cast<int16_t>(xs[side]), static_cast<int16_t>(ys[row]),
                        static_cast<int16_t>(xs[side] + kCorner), static_cast<int16_t>(ys[row] + kCorner), 0, 255,
                        255, 255, a, kCornerU[side], kCornerV[row], kCornerU[side] + kCorner,
                        kCornerV[row] + kCorner);
    }
  }
  game->texMgr->DrawSprites20Tinted(MenuTexture(), pairs, 4, kPrimRectangles, kNoTint);
}


