#include "render/vertex2d.h"

#include <cmath>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/mem_alloc.h"
#include "core/table/number.h"
#include "graphics/device/graphic_system.h"
#include "render/sprite_math.h"
#include "shell/display.h"

namespace {

// Two single-precision steps above the value nearest to 1/255, so that a
// channel of 255 keeps every byte as it is.
constexpr float kTintUnit = 0.0039215698f;
constexpr float kDepthRange = 65535.0f;
// The width and height a user render target's 2D space is laid out on.
constexpr float kTargetLayoutWidth = 480.0f;
constexpr float kTargetLayoutHeight = 272.0f;
constexpr float kVirtualWidth = 480.0f;
// Crossings are placed along a segment in steps of 1/10000.
constexpr float kSegmentSteps = 10000.0f;
constexpr float kShortestSegment = 0.001f;

uint8_t Tinted(uint8_t byte, uint32_t channel) {
  return static_cast<uint8_t>(static_cast<float>(byte) * (static_cast<float>(channel & 0xFF) * kTintUnit));
}

template <class Vertex>
void Tint(Vertex* vertices, int32_t count, uint32_t colour) {
  for (int32_t i = 0; i < count; ++i) {
    Vertex& v = vertices[i];
    v.r = Tinted(v.r, colour >> 16);
    v.g = Tinted(v.g, colour >> 8);
    v.b = Tinted(v.b, colour);
    v.a = Tinted(v.a, colour >> 24);
  }
}

// Rewrites the vertices `count` primitives of the kind read; false, with
// nothing rewritten, for a kind the textured submits do not take.
template <class Vertex>
bool TintPrimitives(Vertex* vertices, int32_t count, int32_t kind, uint32_t colour) {
  if (kind < kPrimTriangleList || kind > kPrimTriangleFan) return false;
  if (vertices != nullptr) Tint(vertices, PrimVertexCount(count, kind), colour);
  return true;
}

Vec4 ColourFloats(uint32_t colour) {
  return {static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
          static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>(colour >> 24) / 255.0f};
}

// Where P lies along the segment from `from` by `d` (of length `length`),
// in whole steps of 1/10000: inside when 0..10000.
bool WithinSegment(float px, float py, float from_x, float from_y, float dx, float dy, float length) {
  const float t = ((dx / length) * (px - from_x) + (dy / length) * (py - from_y)) / length;
  const float steps = t * kSegmentSteps;
  return steps > -1.0f && steps < kSegmentSteps + 1.0f;
}

// One single-precision step above the values nearest to pi and 2 pi: the
// strips of the light volumes close on these angles.
constexpr float kSpherePi = 3.1415930f;
constexpr float kSphereTwoPi = 6.2831860f;

// Arena requests above this are refused by the arena itself.
constexpr int64_t kMaxSphereBytes = 1000000000;

void PutVertex(PolygonVertex& out, float x, float y, float z) {
  out.u = 0.0f;
  out.v = 0.0f;
  out.r = out.g = out.b = out.a = 255;
  out.x = x;
  out.y = y;
  out.z = z;
}

}  // namespace

int32_t MakeSphereMesh(PolygonVertex** out, int32_t slices, int32_t stacks, const Vec4& centre, float radius) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (stacks < 1 || slices < 0) return 0;
  const int64_t count = 2 * (static_cast<int64_t>(slices) + 1) * stacks;
  if (count * static_cast<int64_t>(sizeof(PolygonVertex)) > kMaxSphereBytes) return 0;
  auto* vertices = static_cast<PolygonVertex*>(
      MemAllocBack(static_cast<uint32_t>(count * static_cast<int64_t>(sizeof(PolygonVertex))), "tmpspvtx"));
  if (vertices == nullptr) return 0;

  PolygonVertex* v = vertices;
  for (int32_t i = 0; i < stacks; ++i) {
    const float a0 = static_cast<float>(i) * kSpherePi / static_cast<float>(stacks);
    const float a1 = static_cast<float>(i + 1) * kSpherePi / static_cast<float>(stacks);
    const float z0 = std::cos(a0) * radius + centre.z;
    const float z1 = std::cos(a1) * radius + centre.z;
    const float r0 = std::sin(a0) * radius;
    // The last ring closes exactly on the pole.
    const float r1 = i + 1 == stacks ? 0.0f : std::sin(a1) * radius;
    for (int32_t j = 0; j <= slices; ++j) {
      float c = 1.0f, s = 0.0f;
      if (j != slices) {
        const float b = static_cast<float>(j) * kSphereTwoPi / static_cast<float>(slices);
        c = std::cos(b);
        s = std::sin(b);
      }
      PutVertex(*v++, c * r0 + centre.x, s * r0 + centre.y, z0);
      PutVertex(*v++, c * r1 + centre.x, s * r1 + centre.y, z1);
    }
  }
  *out = vertices;
  return static_cast<int32_t>(count);
}

void MemFreeIfSet(void* block) {
  if (block != nullptr) MemFree(block);
}

int32_t DrawSpritesTinted(CTexMgr& tex, TexSlot slot, SpriteVertex* vertices, int32_t count, int32_t kind,
                          uint32_t colour) {
  if (!TintPrimitives(vertices, count, kind, colour)) return 0;
  return tex.DrawPrimitives(slot, vertices, count, 0, kind);
}

int32_t DrawSprites20Tinted(CTexMgr& tex, TexSlot slot, SpriteVertex20* vertices, int32_t count, int32_t kind,
                            uint32_t colour) {
  if (!TintPrimitives(vertices, count, kind, colour)) return 0;
  return tex.DrawVertices20(slot, vertices, count, 0, kind);
}

void GetScreenHalfExtent(float* x, float* y) {
  if (IsHiResLayout()) {
    *x = 480.0f;
    *y = 270.0f;
    return;
  }
  const float width = static_cast<float>(GetScreenWidth());
  float hx = width * 0.5f, hy = static_cast<float>(GetScreenHeight()) * 0.5f;
  if (!IsPixelCoordMode()) {
    hx /= width / kVirtualWidth;
    hy /= static_cast<float>(CalcWideWidth()) / kVirtualWidth;
  }
  *x = hx;
  *y = hy;
}

int32_t DrawSpriteEx(CTexMgr& tex, TexSlot slot, float x0, float y0, float x1, float y1, float tu0, float tv0,
                     float tu1, float tv1, float depth, float alpha, float angle, uint32_t mul_colour,
                     uint32_t add_colour) {
  if (slot < 0) return -1;
  // Sampling at texel centres.
  const int32_t tw = tex.GetWidth(slot), th = tex.GetHeight(slot);
  if (tw > 0) {
    tu0 += 0.5f / static_cast<float>(tw);
    tu1 += 0.5f / static_cast<float>(tw);
  }
  if (th > 0) {
    tv0 += 0.5f / static_cast<float>(th);
    tv1 += 0.5f / static_cast<float>(th);
  }
  const float z = depth / kDepthRange;
  const uint8_t a = AlphaByte(alpha);

  float hx = 0.0f, hy = 0.0f;
  GetScreenHalfExtent(&hx, &hy);
  float ix = 1.0f / hx, iy = 1.0f / hy;
  const GraphicSystem* gs = tex.gs_;
  if (gs != nullptr && gs->target_kind == 4 && gs->viewport_width > 0 && gs->viewport_height > 0) {
    const float w = static_cast<float>(gs->viewport_width), h = static_cast<float>(gs->viewport_height);
    hx = hx * w / kTargetLayoutWidth;
    hy = hy * h / kTargetLayoutHeight;
    ix = ix * kTargetLayoutWidth / w;
    iy = iy * kTargetLayoutHeight / h;
  }

  // Top left, top right, bottom left, bottom right: one strip.
  float px[4] = {x0, x1, x0, x1}, py[4] = {y0, y0, y1, y1};
  if (angle != 0.0f) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float mx = x0 + (x1 - x0) / 2.0f, my = y0 + (y1 - y0) / 2.0f;
    for (int i = 0; i < 4; ++i) {
      const float dx = px[i] - mx, dy = py[i] - my;
      px[i] = c * dx - s * dy + mx;
      py[i] = s * dx + c * dy + my;
    }
  }
  const float us[4] = {tu0, tu1, tu0, tu1}, vs[4] = {tv0, tv0, tv1, tv1};
  PolygonVertex quad[4];
  for (int i = 0; i < 4; ++i)
    quad[i] = PolygonVertex{us[i], vs[i], 255, 255, 255, a, (px[i] - hx) * ix, (py[i] - hy) * iy, z};

  const Vec4 mul = ColourFloats(mul_colour), add = ColourFloats(add_colour);
  Mat44 identity, view;
  identity.SetIdentity();
  view.SetIdentity();
  view.m[5] = -1.0f;
  GraphicSystem* target = tex.gs_;
  const uint8_t wireframe = target != nullptr ? target->wireframe : 0;
  if (target != nullptr) target->wireframe = 0;
  tex.DrawPolygon3D(slot, &identity, &view, &identity, quad, 4, kPrimTriangleStrip, &mul, &add, nullptr, 0);
  if (target != nullptr) target->wireframe = wireframe;
  return 0;
}

int32_t DrawSpriteExI(CTexMgr& tex, TexSlot slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float tu0,
                      float tv0, float tu1, float tv1, float depth, float alpha, float angle, uint32_t mul_colour,
                      uint32_t add_colour) {
  return DrawSpriteEx(tex, slot, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                      static_cast<float>(y1), tu0, tv0, tu1, tv1, depth, alpha, angle, mul_colour, add_colour);
}

int32_t IntersectSegments2D(float* out_x, float* out_y, float ax, float ay, float bx, float by, float cx, float cy,
                            float dx, float dy) {
  *out_x = 0.0f;
  *out_y = 0.0f;
  const float d1x = bx - ax, d1y = by - ay, d2x = dx - cx, d2y = dy - cy;
  const float k1 = d1x * ay - d1y * ax;
  const float k2 = d2x * cy - d2y * cx;
  const float det = d1x * d2y - d2x * d1y;
  if (det == 0.0f) return 0;
  const float l1 = std::sqrt(d1x * d1x + d1y * d1y);
  if (!(l1 >= kShortestSegment)) return 0;
  const float px = (d2x * k1 - d1x * k2) / det, py = (d2y * k1 - d1y * k2) / det;
  if (!WithinSegment(px, py, ax, ay, d1x, d1y, l1)) return 0;
  const float l2 = std::sqrt(d2x * d2x + d2y * d2y);
  if (!(l2 >= kShortestSegment)) return 0;
  if (!WithinSegment(px, py, cx, cy, d2x, d2y, l2)) return 0;
  *out_x = px;
  *out_y = py;
  return 1;
}
