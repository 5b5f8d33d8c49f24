/*
 * Draws sprites, filled rectangles and vertex lists through the texture manager. The sprite and
 * fill methods turn corners into list vertices, sprites with texture coordinates scaled to texels
 * by the record's size, and pass them to the list builders. The 16-bit vertex forms are widened to
 * float positions first. Counts are in primitives, not vertices. The list methods and the fills
 * record only when CanRecord agrees, while DrawSprite and DrawSpriteInt need just a record and a
 * graphic system. A 1 from a sprite or fill does not prove that something was drawn.
 */
#include "graphics/texture/draw_2d.h"

#include <algorithm>
#include <cmath>

#include "core/memory/mem_alloc.h"
#include "core/table/number.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/prim_list.h"
#include "graphics/texture/tex_mgr.h"

namespace {

constexpr const char* kScratchTag = "tmpvtx";

// A whole number kept in 16 bits, as corners are stored.
int16_t ToShort(float v) { return static_cast<int16_t>(TruncToInt(v)); }

// Colours are packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the cast
// drops the higher bits. 0xFF4020 gives 255, 64 and 32.
uint8_t Red(uint32_t colour) { return static_cast<uint8_t>(colour >> 16); }
uint8_t Green(uint32_t colour) { return static_cast<uint8_t>(colour >> 8); }
uint8_t Blue(uint32_t colour) { return static_cast<uint8_t>(colour); }

struct Point {
  float x, y;
};

// The rectangle's corners top-left, top-right, bottom-left, bottom-right,
// turned by the angle (radians) about its centre.
void RotatedCorners(float x0, float y0, float x1, float y1, float angle, Point out[4]) {
  // At a quarter turn, cosine 0 and sine 1, the corner (0, 0) of a 4 by 2 rectangle lies at (-2,
  // -1) from the centre (2, 1) and lands at (3, -1).
  const float cx = (x0 + x1) / 2.0f, cy = (y0 + y1) / 2.0f;
  const float c = std::cos(angle), s = std::sin(angle);
  const Point corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  for (int i = 0; i < 4; ++i) {
    const float dx = corners[i].x - cx, dy = corners[i].y - cy;
    out[i] = {dx * c - dy * s + cx, dx * s + dy * c + cy};
  }
}

// The 16-bit position forms as list vertices: positions made floats,
// everything else copied.
SpriteVertex Widen(const SpriteVertex20& v) {
  return SpriteVertex{v.u, v.v, v.r, v.g, v.b, v.a, static_cast<float>(v.x), static_cast<float>(v.y), v.depth,
                      v.reserved};
}
ColorVertex Widen(const ColorVertex12& v) {
  return ColorVertex{v.r, v.g, v.b, v.a, static_cast<float>(v.x), static_cast<float>(v.y), v.depth, v.reserved};
}

// A list of widened vertices in an arena block from the back ("tmpvtx"),
// so that it does not fragment long-lived memory; it goes with its holder.
template <class Short, class Long>
class Widened {
public:
  // Data() stays null for a count below 1 or a failed allocation, so callers test it before
  // drawing. The pointer is good only while the holder lives.
  Widened(const Short* in, int32_t count) {
    if (count < 1) return;
    data_ = static_cast<Long*>(MemAllocBack(static_cast<uint32_t>(count) * sizeof(Long), kScratchTag));
    if (data_ != nullptr)
      for (int32_t i = 0; i < count; ++i) data_[i] = Widen(in[i]);
  }
  ~Widened() { MemFree(data_); }
  // A copy would free the same block twice.
  Widened(const Widened&) = delete;
  Widened& operator=(const Widened&) = delete;
  const Long* Data() const { return data_; }

private:
  Long* data_ = nullptr;
};

// Strip k covers x 60k .. 60k + 60 and y 0 .. 272; texel fields 0.
constexpr SpriteVertex20 StripCorner(int k, bool bottom_right) {
  const int16_t x = static_cast<int16_t>(60 * k + (bottom_right ? 60 : 0));
  const int16_t y = static_cast<int16_t>(bottom_right ? 272 : 0);
  return SpriteVertex20{0.0f, 0.0f, 255, 255, 255, 255, x, y, 0xFFFF, 0};
}

}  // namespace

// Eight rectangles of two opposite corners each, side by side from x 0 to 480.
const SpriteVertex20 StripTable[kStripVertices] = {
    StripCorner(0, false), StripCorner(0, true), StripCorner(1, false), StripCorner(1, true),
    StripCorner(2, false), StripCorner(2, true), StripCorner(3, false), StripCorner(3, true),
    StripCorner(4, false), StripCorner(4, true), StripCorner(5, false), StripCorner(5, true),
    StripCorner(6, false), StripCorner(6, true), StripCorner(7, false), StripCorner(7, true),
};

// Depth is stored inverted: 0 gives 65535, 0.5 gives 32767 and 1 gives 0. Values outside the range
// are clamped, and a NaN fails the first comparison and counts as 0.
uint16_t DepthField(float depth) {
  const float d = depth > 0.0f ? (depth < 1.0f ? depth : 1.0f) : 0.0f;
  return static_cast<uint16_t>((1.0f - d) * 65535.0f);
}

uint8_t AlphaByte(float alpha) {
  const float a = alpha * 255.0f;
  return a > 0.0f ? (a < 255.0f ? static_cast<uint8_t>(a) : 255) : 0;
}

// ---- the texture manager's 2D drawing ------------------------------------------------

TexRecord* CTexMgr::DrawRecord(TexSlot slot) { return slot >= 0 && slot < kTexSlots ? &records_[slot] : nullptr; }

// The null test also guards the callers, which dereference gs_ right after it.
bool CTexMgr::CanRecord() const { return gs_ != nullptr && gs_->DrawMaskAllows(); }

int32_t CTexMgr::DrawPrimitives(TexSlot slot, const SpriteVertex* vertices, int32_t count, uint32_t flags,
                                int32_t type) {
  TexRecord* record = DrawRecord(slot);
  if (record == nullptr || !CanRecord()) return 0;
  return DrawPrimitiveList(*gs_, *record, vertices, count, flags, type);
}

int32_t CTexMgr::DrawVertices20(TexSlot slot, const SpriteVertex20* vertices, int32_t count, uint32_t flags,
                                int32_t type) {
  TexRecord* record = DrawRecord(slot);
  if (record == nullptr || !CanRecord() || vertices == nullptr || ListVertexCount(count, type) == 0) return 0;
  // The copy needs the vertex count, six for two listed triangles, while the builder below still
  // gets the primitive count.
  const Widened<SpriteVertex20, SpriteVertex> list(vertices, PrimVertexCount(count, type));
  if (list.Data() == nullptr) return 0;
  return DrawPrimitiveList(*gs_, *record, list.Data(), count, flags, type);
}

int32_t CTexMgr::DrawColorPrimitives(const ColorVertex* vertices, int32_t count, uint32_t flags, int32_t type) {
  if (!CanRecord()) return 0;
  return DrawColorPrimitiveList(*gs_, vertices, count, flags, type);
}

int32_t CTexMgr::DrawColorVertices12(const ColorVertex12* vertices, int32_t count, uint32_t flags, int32_t type) {
  if (!CanRecord() || vertices == nullptr || ListVertexCount(count, type) == 0) return 0;
  const Widened<ColorVertex12, ColorVertex> list(vertices, PrimVertexCount(count, type));
  if (list.Data() == nullptr) return 0;
  return DrawColorPrimitiveList(*gs_, list.Data(), count, flags, type);
}

int32_t CTexMgr::DrawPolygon3D(TexSlot slot, const Mat44* m1, const Mat44* m2, const Mat44* m3,
                               const PolygonVertex* vertices, int32_t count, int32_t type, const Vec4* colour,
                               const Vec4* additive, const float* extra, int32_t fog) {
  TexRecord* record = DrawRecord(slot);
  if (record == nullptr || !CanRecord()) return 0;
  return DrawPolygonList(*gs_, *record, m1, m2, m3, vertices, count, type, colour, additive, extra, fog);
}

// Sprites go to the builder whatever the draw mask says.
int32_t CTexMgr::DrawSprite(TexSlot slot, float x0, float y0, float x1, float y1, float tu0, float tv0, float tu1,
                            float tv1, float depth, float alpha, float angle, uint32_t colour) {
  // A negative slot returns 0; a slot past the table or a missing graphic system returns 1 with
  // nothing drawn.
  if (slot < 0) return 0;
  TexRecord* record = DrawRecord(slot);
  if (record == nullptr || gs_ == nullptr) return 1;
  const float w = static_cast<float>(record->width), h = static_cast<float>(record->height);
  SpriteVertex v{};
  v.r = Red(colour);
  v.g = Green(colour);
  v.b = Blue(colour);
  v.a = AlphaByte(alpha);
  v.depth = DepthField(depth);
  // Two opposite corners describe an upright rectangle. Once turned it needs all four, so that
  // case goes out as two triangles.
  if (angle == 0.0f) {
    SpriteVertex pair[2] = {v, v};
    pair[0].x = x0, pair[0].y = y0, pair[0].u = tu0 * w, pair[0].v = tv0 * h;
    pair[1].x = x1, pair[1].y = y1, pair[1].u = tu1 * w, pair[1].v = tv1 * h;
    DrawPrimitiveList(*gs_, *record, pair, 1, 0, kPrimRectangles);
    return 1;
  }
  Point p[4];
  RotatedCorners(x0, y0, x1, y1, angle, p);
  // Both arrays follow the corner order of RotatedCorners, so each texture corner turns with its
  // sprite corner.
  const float u[4] = {tu0 * w, tu1 * w, tu0 * w, tu1 * w};
  const float tv[4] = {tv0 * h, tv0 * h, tv1 * h, tv1 * h};
  SpriteVertex corner[4];
  for (int i = 0; i < 4; ++i) {
    corner[i] = v;
    corner[i].x = p[i].x, corner[i].y = p[i].y, corner[i].u = u[i], corner[i].v = tv[i];
  }
  // (top-left, top-right, bottom-left) and (top-right, bottom-right, bottom-left).
  const SpriteVertex triangles[6] = {corner[0], corner[1], corner[2], corner[1], corner[3], corner[2]};
  DrawPrimitiveList(*gs_, *record, triangles, 2, 0, kPrimTriangleList);
  return 1;
}

int32_t CTexMgr::DrawSpriteSnapped(TexSlot slot, float x0, float y0, float x1, float y1, float tu0, float tv0,
                                   float tu1, float tv1, float depth, float alpha, float angle, uint32_t colour) {
  // Only the corners given are cut to whole numbers; with an angle the turned corners are computed
  // afterwards and may be fractional.
  return DrawSprite(slot, ToShort(x0), ToShort(y0), ToShort(x1), ToShort(y1), tu0, tv0, tu1, tv1, depth, alpha, angle,
                    colour);
}

int32_t CTexMgr::DrawSpriteInt(TexSlot slot, float x0, float y0, float x1, float y1, float a0, float b0, float a1,
                               float b1, float depth, float alpha, uint32_t colour) {
  if (slot < 0) return 0;
  TexRecord* record = DrawRecord(slot);
  if (record == nullptr || gs_ == nullptr) return 1;
  const float w = static_cast<float>(record->width), h = static_cast<float>(record->height);
  const int16_t left = ToShort(x0), top = ToShort(y0), right = ToShort(x1), bottom = ToShort(y1);
  // The texture axes are exchanged: u runs down the sprite, v across it.
  const auto corner = [&](int16_t x, int16_t y, float u, float v) {
    return SpriteVertex20{u, v, Red(colour), Green(colour), Blue(colour), AlphaByte(alpha), x, y, DepthField(depth),
                          0};
  };
  // a0 and a1 run across the sprite and scale by the texture's height, b0 and b1 run down it and
  // scale by the width. From top-left to top-right only v changes, from h * a0 to h * a1.
  const SpriteVertex20 top_left = corner(left, top, w * b0, h * a0);
  const SpriteVertex20 top_right = corner(right, top, w * b0, h * a1);
  const SpriteVertex20 bottom_left = corner(left, bottom, w * b1, h * a0);
  const SpriteVertex20 bottom_right = corner(right, bottom, w * b1, h * a1);
  const SpriteVertex20 triangles[6] = {top_left, top_right, bottom_left, top_right, bottom_right, bottom_left};
  SpriteVertex list[6];
  for (int i = 0; i < 6; ++i) list[i] = Widen(triangles[i]);
  DrawPrimitiveList(*gs_, *record, list, 2, 0, kPrimTriangleList);
  return 1;
}

int32_t CTexMgr::FillRectF(float x0, float y0, float x1, float y1, uint32_t colour, float depth, float alpha,
                           float angle) {
  // Written as a negation so that a NaN alpha is refused too.
  if (!(alpha > 0.0f)) return 0;
  ColorVertex v{};
  v.r = Red(colour);
  v.g = Green(colour);
  v.b = Blue(colour);
  v.a = AlphaByte(alpha);
  // Callers keep the depth within 0..1; outside it the field wraps as the
  // processor's conversion leaves it.
  v.depth = static_cast<uint16_t>(TruncToInt((1.0f - depth) * 65535.0f));
  Point p[4];
  if (angle == 0.0f) {
    p[0] = {x0, y0}, p[1] = {x1, y0}, p[2] = {x0, y1}, p[3] = {x1, y1};
  } else {
    RotatedCorners(x0, y0, x1, y1, angle, p);
    for (Point& q : p) q.x += 0.5f, q.y += 0.5f;
  }
  // The corner order top-left, top-right, bottom-left, bottom-right is already strip order, so
  // four vertices make the two triangles.
  ColorVertex strip[4];
  for (int i = 0; i < 4; ++i) {
    strip[i] = v;
    strip[i].x = p[i].x, strip[i].y = p[i].y;
  }
  // The mask is tested last, so a fill it blocks still returns 1.
  if (CanRecord()) DrawColorPrimitiveList(*gs_, strip, 2, 0, kPrimTriangleStrip);
  return 1;
}

int32_t CTexMgr::FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, float depth, float alpha,
                          float angle) {
  return FillRectF(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1),
                   colour, depth, alpha, angle);
}

int32_t CTexMgr::DrawTextureBands(TexSlot slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float tu0, float tv0,
                                  float tu1, float tv1, uint32_t colour, int32_t band_width) {
  // The rectangle is taken in 16 bits.
  const int32_t left = static_cast<int16_t>(x0), top = static_cast<int16_t>(y0);
  const int32_t right = static_cast<int16_t>(x1), bottom = static_cast<int16_t>(y1);
  const TexRecord* record = DrawRecord(slot);
  if (record == nullptr || gs_ == nullptr || left >= right || (colour >> 24) == 0 || band_width < 1) return 0;
  // Rounds up: a width of 100 with bands of 30 gives 99 / 30 + 1 = 4, the last band being 10 wide.
  // The tests above keep the dividend non-negative and the divisor at least 1.
  const int32_t bands = (right - left - 1) / band_width + 1;
  // Bands that no list can hold are not laid out at all.
  if (ListVertexCount(bands, kPrimRectangles) == 0) return 0;
  auto* corners = static_cast<SpriteVertex*>(
      gs_->AllocCuePayload(static_cast<uint32_t>(bands) * 2 * sizeof(SpriteVertex), 16));
  if (corners == nullptr) return 0;
  const float w = static_cast<float>(record->width), h = static_cast<float>(record->height);
  // The step in texture coordinate per band; w cancels out, so tu 0 to 1 over a width of 100 in
  // bands of 30 gives about 0.3.
  const float du = (tu1 - tu0) * w / static_cast<float>(right - left) * static_cast<float>(band_width) / w;
  SpriteVertex v{};
  v.r = Red(colour);
  v.g = Green(colour);
  v.b = Blue(colour);
  // Here the colour's top byte is the alpha, unlike the sprites, which take a separate alpha
  // argument. The depth field 0xFFFF is what DepthField gives for 0.
  v.a = static_cast<uint8_t>(colour >> 24);
  v.depth = 0xFFFF;
  for (int32_t i = 0; i < bands; ++i) {
    SpriteVertex& a = corners[2 * i] = v;
    SpriteVertex& b = corners[2 * i + 1] = v;
    a.x = static_cast<float>(left + i * band_width);
    a.y = static_cast<float>(top);
    a.u = (tu0 + static_cast<float>(i) * du) * w;
    a.v = tv0 * h;
    // The last band is cut at the right edge: with left 0, 90 + 30 is held to 100, and its u end
    // to tu1 rather than 1.2.
    b.x = static_cast<float>(std::min(right, left + (i + 1) * band_width));
    b.y = static_cast<float>(bottom);
    b.u = std::min(tu1, tu0 + static_cast<float>(i + 1) * du) * w;
    b.v = tv1 * h;
  }
  return DrawPrimitives(slot, corners, bands, 0, kPrimRectangles);
}
