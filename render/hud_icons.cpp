/*
 * Turns ASCII text, numbers and icon indices into textured quads for the HUD, and computes the
 * vertices of a pie slice. A drawer typically takes the texture manager from the scene, gives up
 * quietly if there is none, works out which part of a sheet to cut and passes corners or vertices
 * to one of the manager's draw calls. The two digit drawers share one table of glyph rows and the
 * helpers that place a glyph. Sheet text takes its manager from the global object instead, and its
 * measuring twin reads the same width table. BuildSectorFan draws nothing: it fills the caller's
 * vertex array and rewrites the parameters it was given.
 */
#include "render/hud_icons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/table/number.h"
#include "field/icon_grid.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphic_system.h"
#include "render/scratch_vertices.h"
#include "render/sprite_math.h"
#include "render/tex_mgr_y.h"
#include "shell/global.h"

namespace {

constexpr float kIconUnits = 16.0f;
constexpr uint32_t kNoTint = 0xFFFFFFFFu;
// The alpha byte is zero here; DrawGridCell passes its opacity as the separate alpha argument.
constexpr uint32_t kPlainWhite = 0x00FFFFFFu;

// ---- sheet text ----
constexpr float kSheetGlyph = 24.0f;  // units at scale 1
constexpr int32_t kSheetColumns = 21;
constexpr float kSheetCell = 48.0f;   // texels
// One texel short of the 48-texel cell, so the quad ends before the next glyph's cell.
constexpr float kSheetCellEnd = 47.0f;
constexpr float kNarrowN = 2.0f;      // "N" starts this far into its cell
constexpr uint8_t kFirstSheetChar = 32;
constexpr uint8_t kSheetCharEnd = 0x80;
// Advance at scale 1, indexed by character minus 32: "A" (65) is entry 33, 14 units. The quad
// stays 24 units wide whatever the advance, so neighbouring quads overlap.
constexpr uint8_t kSheetWidths[kSheetCharEnd - kFirstSheetChar] = {
    12, 11, 11, 14, 14, 17, 17, 8,  10, 10, 11, 11, 8,  12, 8,  12,  // space .. /
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 8,  9,  12, 12, 12, 12,  // 0 .. ?
    18, 14, 15, 14, 16, 15, 14, 15, 17, 10, 12, 16, 15, 20, 17, 16,  // @ .. O
    16, 17, 16, 14, 16, 14, 17, 19, 17, 14, 15, 11, 10, 11, 11, 14,  // P .. _
    12, 11, 13, 12, 14, 12, 11, 12, 13, 8,  10, 13, 9,  18, 14, 11,  // ` .. o
    16, 13, 12, 11, 10, 13, 12, 17, 14, 13, 13, 11, 7,  11, 17, 12,  // p .. 127
};
constexpr uint32_t kSheetRecordAlign = 16;

// ---- icon sheets ----
constexpr int32_t kItemsPerSheet = 256;
constexpr int32_t kItemSheets = 2;
// Slightly under a sixteenth (0.0625), so the cut stops short of the neighbouring icon.
constexpr float kItemCell = 0.0617f;
constexpr int32_t kCondsPerSheet = 16;
constexpr int32_t kCondSheets = 2;
constexpr float kCondCell = 0.25f;
constexpr float kSkillSheet = 512.0f;
// 48 texels of the 512-texel sheet.
constexpr float kSkillCell = 0.09375f;
constexpr float kSkillUnits = 20.0f;
constexpr float kSixteenth = 0.0625f;
constexpr int32_t kGridColumns = 8;
constexpr float kGridCell = 0.125f;

struct SymbolCell {
  int8_t u, v;  // sixteenths of the sheet
};
// Indexed by symbol kind. Kinds 6 and 7 start in column 14 and are cut two cells wide, so they
// also use column 15, the last of the sheet.
constexpr SymbolCell kHudSymbols[] = {{13, 11}, {13, 14}, {13, 13}, {13, 12}, {4, 2},   {5, 2},
                                      {14, 13}, {14, 14}, {14, 11}, {14, 12}, {15, 11}, {15, 12}};
constexpr SymbolCell kSpareSymbol{0, 14};
constexpr int32_t kWideSymbols[] = {6, 7};

// ---- the billboard quad: a half-unit square on the position, sampling
// one item cell inset by one 256th ----
constexpr PolygonVertex kBillboardQuad[4] = {
    {0.0039f, 0.0586f, 255, 255, 255, 255, -0.25f, 0.0f, 0.0f},
    {0.0039f, 0.0039f, 255, 255, 255, 255, -0.25f, 0.5f, 0.0f},
    {0.0586f, 0.0586f, 255, 255, 255, 255, 0.25f, 0.0f, 0.0f},
    {0.0586f, 0.0039f, 255, 255, 255, 255, 0.25f, 0.5f, 0.0f},
};
constexpr int32_t kAlphaTestState = 2;
constexpr int32_t kBillboardAlphaRef = 127;

// ---- digit rows ----
struct DigitRow {
  // One row of equally wide glyphs, digits 0 to 9 first. The step is the pen's advance and may be
  // smaller than the width, in which case neighbouring quads overlap; minus and plus are glyph
  // indices in the same row.
  float width;   // texels, and units drawn
  float u0, v0;  // texels
  int32_t step;
  int32_t minus, plus;
};
// Indexed by kind % 4. In the second and third rows the minus is glyph 11 and not 10, because
// glyph 10 is the slash or the colon: 80 + 10 * 8 = 160 and 0 + 10 * 16 = 160, the left edges of
// the two rectangles below.
constexpr DigitRow kDigitRows[3] = {{16, 0, 16, 10, 10, 11}, {8, 80, 0, 8, 11, 12}, {16, 0, 240, 12, 11, 12}};
constexpr float kDigitHeight = 16.0f;
constexpr int32_t kMaxDigits = 7;
constexpr const char* kDigitTag = "tmp";
constexpr size_t kDigitStackChars = 32;
// Texels of "/" in the narrow rows and ":" in the wide bottom rows.
constexpr float kSlash[4] = {160, 0, 168, 16};
constexpr float kColon[4] = {160, 240, 176, 256};

// ---- the sector fan ----
constexpr float kRayNear = 1.0f;
// The rays run from 1 to 200 units from the centre, so a side met nearer or farther than that
// counts as missed.
constexpr float kRayFar = 200.0f;
// In units, compared on each axis separately.
constexpr float kCornerSnap = 1.0f;

uint8_t Red(uint32_t c) { return static_cast<uint8_t>(c >> 16); }
uint8_t Green(uint32_t c) { return static_cast<uint8_t>(c >> 8); }
uint8_t Blue(uint32_t c) { return static_cast<uint8_t>(c); }
// Saturates instead of wrapping, so a coordinate of 40000 becomes 32767 and does not jump to the
// opposite side of the screen.
int16_t Short(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }
// The colour's alpha byte scaled by alpha 0..1.
uint8_t ScaledAlpha(uint32_t colour, float alpha) {
  // A colour alpha of 128 at alpha 0.5 gives 64. The clamp keeps an alpha above 1 or below 0 from
  // wrapping in the byte.
  return static_cast<uint8_t>(std::clamp(static_cast<float>(colour >> 24) * alpha, 0.0f, 255.0f));
}

// Prefers the global object the scene's game points to and falls back to the process-wide one. The
// result can still be null, which SheetSlot turns into slot -1.
CGLOBAL* Global(const GameMain& scene) {
  return scene.game != nullptr && scene.game->global != nullptr ? scene.game->global : GetGlobalObject();
}
// A non-null result proves that scene.game is set; the drawers rely on this when they dereference
// scene.game after checking only the manager.
CTexMgr_Y* TexMgr(const GameMain& scene) { return scene.game != nullptr ? scene.game->texMgr : nullptr; }
TexSlot SheetSlot(const GameMain& scene, int32_t which) {
  const CGLOBAL* global = Global(scene);
  return global != nullptr ? global->system_textures[which] : -1;
}

// The sheet icon drawers' one rule: with an add colour the integer-corner
// sprite, else the one snapped to whole pixels.
void DrawIcon(CTexMgr_Y& tex, TexSlot slot, int32_t x, int32_t y, float width, float height, float u0, float v0,
              float du, float dv, float alpha, uint32_t colour, uint32_t add) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (add != 0)
    tex.DrawSpriteExI(slot, x, y, TruncSaturated(fx + width), TruncSaturated(fy + height), u0, v0, u0 + du, v0 + dv,
                      0.0f, alpha, 0.0f, colour, add);
  else
    tex.DrawSpriteSnapped(slot, fx, fy, fx + width, fy + height, u0, v0, u0 + du, v0 + dv, 0.0f, alpha, 0.0f, colour);
}

// The digit row of a kind, null for kinds that draw nothing.
const DigitRow* RowOf(int32_t kind) {
  // The upper kinds share rows with the lower ones through the remainder. Kind 3 has to be refused
  // here because 3 % 4 would index past the three rows.
  if (kind < 0 || kind > 6 || kind == 3) return nullptr;
  return &kDigitRows[kind % 4];
}

// A glyph's two corners: the row's width by 16 units at (x, y), the texture
// rectangle {u0, v0, u1, v1} in texels, depth 0.
template <class Vertex>
void GlyphCorners(Vertex* pair, float x, float y, float width, const float* rect, uint32_t colour, uint8_t alpha) {
  // Two vertices per glyph are enough because the batches are drawn as kPrimRectangles: k = 0 is
  // the top left corner, k = 1 the bottom right.
  for (int k = 0; k < 2; ++k) {
    Vertex& v = pair[k];
    // Clears the fields that are not assigned below.
    v = Vertex{};
    v.u = rect[2 * k];
    v.v = rect[2 * k + 1];
    v.r = Red(colour);
    v.g = Green(colour);
    v.b = Blue(colour);
    v.a = alpha;
    const float px = x + static_cast<float>(k) * width, py = y + static_cast<float>(k) * kDigitHeight;
    // The 20-byte vertex takes 16-bit positions, so they are truncated and saturated; the other
    // vertex type keeps the fractions.
    if constexpr (std::is_same_v<Vertex, SpriteVertex20>) {
      v.x = Short(TruncSaturated(px));
      v.y = Short(TruncSaturated(py));
    } else {
      v.x = px;
      v.y = py;
    }
    v.depth = DepthField(0.0f);
  }
}

// The texture rectangle of glyph g of the row.
void RowGlyph(const DigitRow& row, int32_t glyph, float* rect) {
  // Glyph 5 of the narrow row spans u 80 + 5 * 8 = 120 to 128 and v 0 to 16.
  rect[0] = row.u0 + static_cast<float>(glyph) * row.width;
  rect[1] = row.v0;
  rect[2] = rect[0] + row.width;
  rect[3] = row.v0 + kDigitHeight;
}

// The fan's texture coordinates: the rectangle's corners carry (u0, v0) and
// (u1, v1).
float MapAxis(float p, int16_t p0, int16_t p1, float t0, float t1) {
  // A rectangle without extent on this axis would divide by zero. Ends in descending order work as
  // long as the texture ends are swapped with them. With 10..50 mapped to 0..64, position 20 gives
  // 16.
  if (p0 == p1) return t0;
  return (p - static_cast<float>(p0)) / static_cast<float>(p1 - p0) * (t1 - t0) + t0;
}

// Texture coordinates come from the exact position even when the drawn position is rounded. They
// are read from the rectangle as it stands at the time of the call, so a swap of its x ends must
// include the u ends.
void FanVertex(const SectorFanParams& p, SpriteVertex& out, float x, float y, bool round) {
  out = SpriteVertex{MapAxis(x, p.x0, p.x1, p.u0, p.u1),
                     MapAxis(y, p.y0, p.y1, p.v0, p.v1),
                     Red(p.colour),
                     Green(p.colour),
                     Blue(p.colour),
                     p.alpha,
                     round ? static_cast<float>(RoundToInt(x)) : x,
                     round ? static_cast<float>(RoundToInt(y)) : y,
                     DepthField(0.0f),
                     0};
}

// A meeting point relative to the fan's centre. Edges are numbered around the rectangle, 0 bottom,
// 1 right, 2 top, 3 left, so that counting up from one edge to another names the corners passed on
// the way.
struct FanHit {
  float x, y;
  int32_t edge;
  bool found;
};

// The first rectangle edge (relative to the centre) a ray from 1 to 200
// times the direction meets, in the order bottom, top, left, right.
FanHit FirstEdgeHit(float dx, float dy, float left, float top, float right, float bottom) {
  struct Edge {
    int32_t number;
    float ax, ay, bx, by;
  };
  // Listed in test order, which differs from the numbering. A ray through a corner touches two
  // edges and takes the one listed first, so a bottom corner counts as edge 0.
  const Edge edges[4] = {{0, left, bottom, right, bottom},
                         {2, left, top, right, top},
                         {3, left, top, left, bottom},
                         {1, right, top, right, bottom}};
  for (const Edge& e : edges) {
    float x = 0.0f, y = 0.0f;
    if (IntersectSegments2D(&x, &y, dx * kRayNear, dy * kRayNear, dx * kRayFar, dy * kRayFar, e.ax, e.ay, e.bx,
                            e.by) != 0)
      return {x, y, e.number, true};
  }
  return {0.0f, 0.0f, 0, false};
}

}  // namespace

int32_t DrawSheetAsciiText(int32_t x, int16_t y, float scale, uint32_t colour, const char* text,
                           const int32_t* x_offsets, const int32_t* y_offsets, const float* grow_factors,
                           const uint8_t* alphas) {
  CGLOBAL* global = GetGlobalObject();
  if (text == nullptr || global == nullptr) return 0;
  const size_t n = std::strlen(text);
  // The second test keeps the byte count, two vertices per character, within the 32-bit size the
  // allocator takes.
  if (n == 0 || n > UINT32_MAX / (2 * sizeof(SpriteVertex20))) return 0;
  // Room is taken for the whole string, including characters that turn out to have no glyph.
  auto* records = static_cast<SpriteVertex20*>(global->kernel.AllocCuePayload(
      static_cast<uint32_t>(n * 2 * sizeof(SpriteVertex20)), kSheetRecordAlign));
  if (records == nullptr) return 0;

  const int32_t size = TruncSaturated(kSheetGlyph * scale);
  const uint32_t a_full = colour >> 24;
  // 64 bits wide, so a long text cannot overflow the pen; positions are saturated only when
  // written to a vertex.
  int64_t pen = x;
  int32_t sum = 0, glyphs = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    // The index i still moves on, which keeps the per-character arrays aligned with the text,
    // while the glyph count and the pen stay where they are.
    if (c < kFirstSheetChar || c >= kSheetCharEnd) continue;
    const auto a = static_cast<uint8_t>(alphas != nullptr ? alphas[i] * a_full / 255 : a_full);
    int64_t left = pen + (x_offsets != nullptr ? static_cast<int16_t>(x_offsets[i]) : 0);
    int64_t top = int64_t{y} + (y_offsets != nullptr ? static_cast<int16_t>(y_offsets[i]) : 0);
    // Truncated per glyph, not once for the total: at scale 0.75 "A" advances 10 (from 10.5), so
    // "AA" advances 20 and not 21. MeasureSheetAsciiText must round the same way.
    const int32_t advance = TruncSaturated(static_cast<float>(kSheetWidths[c - kFirstSheetChar]) * scale);
    int64_t right = 0, bottom = 0;
    if (grow_factors != nullptr) {
      const float g = grow_factors[i];
      // The left and top move out first, so the right and bottom add the growth twice to come out
      // as far on the other side. "A" at scale 1 with g = 0.5 spans pen - 7 to pen + 31 and y - 12
      // to y + 36. The pen's advance is not affected.
      left -= TruncSaturated(static_cast<float>(advance) * g);
      top += TruncSaturated(-kSheetGlyph * g);
      right = left + size - TruncSaturated(-2.0f * static_cast<float>(advance) * g);
      bottom = top + size - TruncSaturated(-2.0f * kSheetGlyph * g);
    } else {
      right = left + size;
      bottom = top + size;
    }
    const int32_t cell = c - kFirstSheetChar;
    // "A" is cell 33, column 12 of row 1, so its corner is at texel (576, 48).
    const float u0 = static_cast<float>(cell % kSheetColumns) * kSheetCell;
    const float v0 = static_cast<float>(cell / kSheetColumns) * kSheetCell;
    // Indexed by glyphs drawn, not by i, so skipped characters leave no holes in the batch.
    SpriteVertex20* pair = records + 2 * glyphs;
    pair[0] = SpriteVertex20{c == 'N' ? u0 + kNarrowN : u0, v0, Red(colour), Green(colour), Blue(colour), a,
                             Short(left), Short(top), DepthField(0.0f), 0};
    pair[1] = SpriteVertex20{u0 + kSheetCellEnd, v0 + kSheetCellEnd, Red(colour), Green(colour), Blue(colour), a,
                             Short(right), Short(bottom), DepthField(0.0f), 0};
    ++glyphs;
    pen += advance;
    sum = static_cast<int32_t>(std::clamp<int64_t>(int64_t{sum} + advance, INT32_MIN, INT32_MAX));
  }
  if (glyphs > 0)
    global->tex_mgr.DrawSprites20Tinted(global->system_textures[kAsciiDigitSheet], records, glyphs, kPrimRectangles,
                                        kNoTint);
  return sum;
}

void DrawSheetIcon(GameMain& scene, int32_t icon, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                   uint32_t add) {
  // Two sheets: any other number has none.
  CTexMgr_Y* tex = TexMgr(scene);
  if (tex == nullptr || icon < 0 || icon >= kCondsPerSheet * kCondSheets) return;
  // Icon 21 is cell 5 of the second sheet, cut from (0.25, 0.25).
  const TexSlot slot = scene.game->gameTextures[kCondIconSheet + icon / kCondsPerSheet];
  const float side = kIconUnits * scale;
  // Each icon is cut from its own sheet's rows, inside 0..1: the menus draw
  // with the clamped addressing the 2D pass leaves in force, under which
  // rows past the sheet's foot would show nothing.
  const int32_t cell = icon % kCondsPerSheet;
  const float u = static_cast<float>(cell % 4) * kCondCell, v = static_cast<float>(cell / 4) * kCondCell;
  tex->DrawSpriteExI(slot, x, y, TruncSaturated(static_cast<float>(x) + side),
                     TruncSaturated(static_cast<float>(y) + side), u, v, u + kCondCell, v + kCondCell, 0.0f, alpha,
                     0.0f, colour, add);
}

void DrawItemIcon(GameMain& scene, int32_t icon, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                  uint32_t add) {
  CTexMgr_Y* tex = TexMgr(scene);
  if (tex == nullptr || icon < 0 || icon / kItemsPerSheet >= kItemSheets) return;
  float u = 0.0f, v = 0.0f;
  GetIconUV16(icon % kItemsPerSheet, &u, &v);
  // Alpha 0.5 becomes 127. The byte is combined with the colour by a bitwise AND below, not by a
  // product, so a colour has to come with alpha 0xFF to end up with exactly this value.
  const auto a = static_cast<uint32_t>(std::clamp(TruncSaturated(alpha * 255.0f), 0, 255));
  const float side = kIconUnits * scale;
  tex->DrawSpriteExI(SheetSlot(scene, kItemIconSheet + icon / kItemsPerSheet), x, y,
                     TruncSaturated(static_cast<float>(x) + side), TruncSaturated(static_cast<float>(y) + side), u, v,
                     u + kItemCell, v + kItemCell, 0.0f, 1.0f, 0.0f, colour & ((a << 24) | 0x00FFFFFFu), add);
}

void DrawSkillIcon(GameMain& scene, int32_t icon, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                   uint32_t add) {
  CTexMgr_Y* tex = TexMgr(scene);
  if (tex == nullptr) return;
  float px = 0.0f, py = 0.0f;
  GetIconGridPos10(icon, &px, &py);
  const float side = kSkillUnits * scale;
  // The grid position is in texels and is divided by the sheet size to give the 0..1 coordinates
  // the sprite calls take.
  DrawIcon(*tex, SheetSlot(scene, kSkillIconSheet), x, y, side, side, px / kSkillSheet, py / kSkillSheet,
           kSkillCell, kSkillCell, alpha, colour, add);
}

void DrawHudSymbol(GameMain& scene, int32_t kind, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                   uint32_t add) {
  CTexMgr_Y* tex = TexMgr(scene);
  if (tex == nullptr) return;
  // Checked before the table is indexed; a negative or too large kind gets the spare cell.
  const bool known = kind >= 0 && kind < static_cast<int32_t>(std::size(kHudSymbols));
  const SymbolCell cell = known ? kHudSymbols[kind] : kSpareSymbol;
  const bool wide = std::find(std::begin(kWideSymbols), std::end(kWideSymbols), kind) != std::end(kWideSymbols);
  const float side = kIconUnits * scale;
  // The wide symbols are centred on the left half of their width.
  const int32_t left = wide ? TruncSaturated(static_cast<float>(x) - static_cast<float>(TruncSaturated(side / 2)))
                            : x;
  DrawIcon(*tex, SheetSlot(scene, kBattleHudSheet), left, y, wide ? 2.0f * side : side, side,
           static_cast<float>(cell.u) * kSixteenth, static_cast<float>(cell.v) * kSixteenth,
           wide ? 2.0f * kSixteenth : kSixteenth, kSixteenth, alpha, colour, add);
}

void DrawGridCell(CGame& game, TexSlot slot, int32_t cell, float x0, float y0, float x1, float y1, float alpha) {
  if (game.texMgr == nullptr) return;
  CTexMgr& tex = *game.texMgr;
  // Cell 10 is column 1 of row 2, cut from (0.125, 0.25) before the inset. With the first row
  // skipped, cells 1 to 56 lie on the sheet. The sum for the row is made in 64 bits so that a
  // large cell number cannot overflow it.
  const int32_t column = (cell - 1) % kGridColumns;
  const int32_t row = static_cast<int32_t>((int64_t{cell} + 7) / kGridColumns);
  // Half a texel in from every side, so that no neighbour bleeds in.
  const int32_t width = tex.GetWidth(slot), height = tex.GetHeight(slot);
  // A texture that reports no size gets no inset, which avoids the division by zero.
  const float inset_u = width > 0 ? 0.5f / static_cast<float>(width) : 0.0f;
  const float inset_v = height > 0 ? 0.5f / static_cast<float>(height) : 0.0f;
  tex.DrawSpriteSnapped(slot, x0, y0, x1, y1, static_cast<float>(column) * kGridCell + inset_u,
                        static_cast<float>(row) * kGridCell + inset_v,
                        static_cast<float>(column + 1) * kGridCell - inset_u,
                        static_cast<float>(row + 1) * kGridCell - inset_v, 0.0f, alpha, 0.0f, kPlainWhite);
}

void DrawItemBillboard(GameMain& scene, int32_t icon, const float* position, int32_t, float scale,
                       uint32_t mul_colour, uint32_t add_colour) {
  CTexMgr_Y* tex = TexMgr(scene);
  if (tex == nullptr || position == nullptr || icon < 0 || icon / kItemsPerSheet >= kItemSheets) return;
  // Works on a copy, so the scene's shared billboard matrix keeps its values for the next icon.
  Mat44 world = scene.billboard;
  if (scale != 1.0f) world.ScaleRows3(scale, scale, scale);
  // Written after the scaling so that the position itself is not scaled.
  world.m[12] = position[0];
  world.m[13] = position[1];
  world.m[14] = position[2];
  // Moves the quad's texture coordinates, which are those of the first cell, to the icon's cell:
  // icon 300 is number 44 of the second sheet, column 12 of row 2, offset (0.75, 0.125).
  const float offset[2] = {static_cast<float>(icon % 16) * kSixteenth,
                           static_cast<float>(icon % kItemsPerSheet / 16) * kSixteenth};
  // Unpacks 0xAARRGGBB into red, green, blue, alpha order, each 0 to 1.
  const auto floats = [](uint32_t c) {
    return Vec4{static_cast<float>(Red(c)) / 255.0f, static_cast<float>(Green(c)) / 255.0f,
                static_cast<float>(Blue(c)) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
  };
  const Vec4 mul = floats(mul_colour), add = floats(add_colour);
  GraphicSystem* kernel = scene.game->kernel;
  // The earlier alpha reference is kept and put back after the draw, so that later drawing does
  // not inherit 127.
  const int32_t previous = kernel != nullptr ? kernel->SetRenderState(kAlphaTestState, 1, kBillboardAlphaRef) : 0;
  tex->DrawPolygon3D(SheetSlot(scene, kItemIconSheet + icon / kItemsPerSheet), &world, &scene.camera.blocks[1],
                     &scene.camera.blocks[0], kBillboardQuad, 4, kPrimTriangleStrip, &mul, &add, offset, 1);
  if (kernel != nullptr) kernel->SetRenderState(kAlphaTestState, 1, previous);
}

void DrawHudNumber(GameMain& scene, int32_t kind, int16_t x, int16_t y, int32_t value, int32_t digits, float alpha,
                   uint32_t colour) {
  const DigitRow* row = RowOf(kind);
  CTexMgr_Y* tex = TexMgr(scene);
  if (row == nullptr || tex == nullptr) return;
  // The field holds at most 7 characters, and so does the text.
  digits = std::clamp(digits, 0, kMaxDigits);
  char text[kMaxDigits + 1];
  if (kind >= 4)
    std::snprintf(text, sizeof(text), "%0*d", static_cast<int>(digits), static_cast<int>(value));
  else
    std::snprintf(text, sizeof(text), "%*d", static_cast<int>(digits), static_cast<int>(value));
  const char* shown = text;
  while (*shown == ' ') ++shown;
  const auto length = static_cast<int32_t>(std::strlen(shown));
  // Skipped blanks become pen movement: 42 in a field of 5 in the first row starts at x + 30. A
  // value wider than its field makes the difference negative and starts left of x, so the right
  // edge stays in place.
  int64_t pen = int64_t{x} + int64_t{digits - length} * row->step;

  const uint8_t a = ScaledAlpha(colour, alpha);
  SpriteVertex corners[2 * kMaxDigits];
  for (int32_t i = 0; i < length; ++i) {
    const int32_t glyph = shown[i] == '-' ? row->minus : std::clamp(shown[i] - '0', 0, 9);
    float rect[4];
    RowGlyph(*row, glyph, rect);
    GlyphCorners(corners + 2 * i, static_cast<float>(pen), static_cast<float>(y), row->width, rect, colour, a);
    pen += row->step;
  }
  if (length > 0) tex->DrawSpritesTinted(SheetSlot(scene, kBattleHudSheet), corners, length, kPrimRectangles, kNoTint);
}

void DrawHudString(GameMain& scene, int32_t kind, int16_t x, int16_t y, const char* text, float alpha,
                   uint32_t colour) {
  const DigitRow* row = RowOf(kind);
  CTexMgr_Y* tex = TexMgr(scene);
  if (row == nullptr || tex == nullptr || text == nullptr) return;
  const size_t length = std::strlen(text);
  if (length == 0 || length > static_cast<size_t>(INT32_MAX)) return;
  // Two vertices per character, gaps included; the null check covers scratch room that could not
  // be had.
  const ScratchVertices<SpriteVertex20, 2 * kDigitStackChars> records(2 * length, kDigitTag);
  SpriteVertex20* v = records.Data();
  if (v == nullptr) return;

  const uint8_t a = ScaledAlpha(colour, alpha);
  // Taken from the remainder so that kinds 5 and 6 get the slash and the colon too.
  const bool narrow = kind % 4 == 1, wide_bottom = kind % 4 == 2;
  float pen = static_cast<float>(x);
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    float rect[4] = {};
    bool visible = true;
    if (c >= '0' && c <= '9') {
      RowGlyph(*row, c - '0', rect);
    } else if (c == '+' || c == '-') {
      RowGlyph(*row, c == '+' ? row->plus : row->minus, rect);
    } else if (c == '/' && narrow) {
      std::copy(std::begin(kSlash), std::end(kSlash), rect);
    } else if (c == ':' && wide_bottom) {
      std::copy(std::begin(kColon), std::end(kColon), rect);
    } else {
      visible = false;  // a gap: no colour, no texels
    }
    // A gap still writes its pair, fully transparent, because the batch is drawn with the text's
    // full length as its count and character i must own vertices 2i and 2i + 1.
    GlyphCorners(v + 2 * i, pen, static_cast<float>(y), row->width, rect, visible ? colour : 0u,
                 visible ? a : uint8_t{0});
    pen += static_cast<float>(row->step);
  }
  tex->DrawSprites20Tinted(SheetSlot(scene, kBattleHudSheet), v, static_cast<int32_t>(length), kPrimRectangles, kNoTint);
}

// Walks from the start angle's edge to the end angle's edge and adds the corners in between. In
// the clockwise case the parameters come back with their x and u ends swapped; a second call on
// the same struct would swap them back, so fill it afresh for each call.
int32_t BuildSectorFan(SectorFanParams& p) {
  if (p.vertices == nullptr) return 0;
  const float cx = static_cast<float>(p.centre_x), cy = static_cast<float>(p.centre_y);
  // The apex can be mapped before the swap below, since swapping x and u ends together does not
  // change the mapping.
  FanVertex(p, p.vertices[0], cx, cy, false);
  // Clockwise runs the corners the other way round: the rectangle's x ends
  // change places, which leaves its texture map as it is.
  if (p.direction >= 0.0f || std::isnan(p.direction)) {
    std::swap(p.x0, p.x1);
    std::swap(p.u0, p.u1);
    p.direction = 1.0f;
  } else {
    p.direction = -1.0f;
  }
  // From here the rectangle is relative to the centre, as the rays start there; cx and cy are
  // added back when a vertex is written.
  const float left = static_cast<float>(p.x0) - cx, top = static_cast<float>(p.y0) - cy;
  const float right = static_cast<float>(p.x1) - cx, bottom = static_cast<float>(p.y1) - cy;

  // Both directions start as (0, 1), straight down on a screen whose y grows downwards.
  Vec4 start{0.0f, 1.0f, 0.0f, 0.0f}, end{0.0f, 1.0f, 0.0f, 0.0f};
  start.RotateZ(p.direction * p.start_angle);
  end.RotateZ(p.direction * p.end_angle);
  FanHit s = FirstEdgeHit(start.x, start.y, left, top, right, bottom);
  if (!s.found) s = {cx, bottom, 0, true};
  FanHit e = FirstEdgeHit(end.x, end.y, left, top, right, bottom);
  // An end ray that meets no side reuses the start's point and edge.
  if (!e.found) e = s;

  int32_t count = 1;
  FanVertex(p, p.vertices[count++], cx + s.x, cy + s.y, true);
  int32_t last_edge = e.edge;
  // An end edge numbered before the start edge means the sweep passes edge 0 again, hence the
  // extra 4: from edge 3 to edge 1 the loop runs k = 3 and 4, corners 3 and 0. On one and the same
  // edge the angles decide: an end angle below the start angle goes all the way round past four
  // corners, which gives the full 7 vertices.
  if (last_edge < s.edge || (last_edge == s.edge && p.start_angle > p.end_angle)) last_edge += 4;
  // Corner k lies between edge k and edge k + 1. A sweep from 0 to a quarter turn in a square
  // around the centre goes from edge 0 to edge 1 and passes corner 0, 4 vertices in all.
  const float corners[4][2] = {{right, bottom}, {right, top}, {left, top}, {left, bottom}};
  for (int32_t k = s.edge; k < last_edge; ++k) {
    const float* corner = corners[k % 4];
    const auto near = [&](const FanHit& h) {
      return std::fabs(corner[0] - h.x) < kCornerSnap && std::fabs(corner[1] - h.y) < kCornerSnap;
    };
    // A corner that practically coincides with the start or end point would only add a sliver
    // triangle.
    if (near(s) || near(e)) continue;
    FanVertex(p, p.vertices[count++], cx + corner[0], cy + corner[1], true);
  }
  // Written last, as the fan needs its rim points in sweep order.
  FanVertex(p, p.vertices[count++], cx + e.x, cy + e.y, true);
  return count;
}

int32_t MeasureSheetAsciiText(const char* text, float scale) {
  int64_t sum = 0;
  // A null text measures 0. The skipped characters and the truncation per glyph must match
  // DrawSheetAsciiText, or text aligned by this width would be drawn off its place.
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    const auto c = static_cast<uint8_t>(*p);
    if (c < kFirstSheetChar || c >= kSheetCharEnd) continue;
    sum += TruncSaturated(static_cast<float>(kSheetWidths[c - kFirstSheetChar]) * scale);
  }
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}
