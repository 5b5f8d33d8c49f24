/*
 * Writes vertex records field by field and builds a sphere from them. The setters share small
 * templates for colour, texture coordinates and position, and differ mainly in how they treat
 * depth: the 2D records store it inverted in 16 bits, the polygon record keeps a plain float z.
 * MakeSphereMesh allocates its own arena block and hands it to the caller, who has to free it.
 */
#include "render/vertex2d.h"

#include <cmath>

#include "core/math/vector.h"
#include "core/memory/mem_alloc.h"

namespace {

// One single-precision step above the values nearest to pi and 2 pi: the
// strips of the light volumes close on these angles.
constexpr float kSpherePi = 3.1415930f;
constexpr float kSphereTwoPi = 6.2831860f;

// Arena requests above this are refused by the arena itself.
constexpr int64_t kMaxSphereBytes = 1000000000;

// Opaque white with no texture offset, leaving the position as the only thing that varies over the
// sphere.
void PutVertex(PolygonVertex& out, float x, float y, float z) {
  out.u = 0.0f;
  out.v = 0.0f;
  out.r = out.g = out.b = out.a = 255;
  out.x = x;
  out.y = y;
  out.z = z;
}

constexpr float kFarthest = 65535.0f;

// The stored form of a depth: 65535 - depth in 16 bits.
uint16_t StoredDepth(uint32_t depth) { return static_cast<uint16_t>(~depth); }

template <class Vertex>
void PutColour(Vertex& out, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  out.r = r;
  out.g = g;
  out.b = b;
  out.a = a;
}

// Texture coordinates, colour and the position in the record's own type.
template <class Vertex, class Coord>
void PutTextured(Vertex& out, Coord x, Coord y, uint8_t r, uint8_t g, uint8_t b, uint8_t a, float u, float v) {
  out.u = u;
  out.v = v;
  PutColour(out, r, g, b, a);
  out.x = x;
  out.y = y;
}

}  // namespace

void SetSpriteVertex(SpriteVertex* out, int16_t x, int16_t y, int32_t depth, uint8_t r, uint8_t g, uint8_t b,
                     uint8_t a, float u, float v) {
  PutTextured(*out, static_cast<float>(x), static_cast<float>(y), r, g, b, a, u, v);
  // Depth 100 is stored as 65435. Only the low 16 bits count: -1 is stored as 0, like 65535, and
  // 65536 comes out the same as 0.
  out->depth = StoredDepth(static_cast<uint32_t>(depth));
}

void SetSpriteVertexFD(SpriteVertex* out, float x, float y, float depth, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                       float u, float v) {
  PutTextured(*out, x, y, r, g, b, a, u, v);
  // A depth outside the 16-bit range has no whole-number form to take.
  float clamped = depth >= 0.0f ? depth : 0.0f;
  // NaN fails the comparison above and has become 0, so after this cap the conversion to an
  // integer is always in range. A depth of 70000 is capped at 65535 and stored as 0.
  if (clamped > kFarthest) clamped = kFarthest;
  out->depth = StoredDepth(static_cast<uint32_t>(clamped));
}

void SetSpriteVertexF(PolygonVertex* out, float x, float y, float z, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                      float u, float v) {
  PutTextured(*out, x, y, r, g, b, a, u, v);
  // Kept as given, without the inversion of the 2D records.
  out->z = z;
}

void SetColorVertex(ColorVertex* out, int16_t x, int16_t y, int32_t depth, uint8_t r, uint8_t g, uint8_t b,
                    uint8_t a) {
  PutColour(*out, r, g, b, a);
  out->x = static_cast<float>(x);
  out->y = static_cast<float>(y);
  out->depth = StoredDepth(static_cast<uint32_t>(depth));
}

void SetRectVertexPair(SpriteVertex20* pair, int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint32_t depth,
                       uint8_t r, uint8_t g, uint8_t b, uint8_t a, float tu0, float tv0, float tu1, float tv1) {
  PutTextured(pair[0], x0, y0, r, g, b, a, tu0, tv0);
  PutTextured(pair[1], x1, y1, r, g, b, a, tu1, tv1);
  pair[0].depth = pair[1].depth = StoredDepth(depth);
}

int32_t MakeSphereMesh(PolygonVertex** out, int32_t slices, int32_t stacks, const Vec4& centre, float radius) {
  if (out == nullptr) return 0;
  *out = nullptr;
  // The out pointer is already null here, so a refused call never leaves a stale block behind.
  // Zero slices pass.
  if (stacks < 1 || slices < 0) return 0;
  // 16 slices and 8 stacks give 2 x 17 x 8 = 272 vertices: each strip repeats its first column to
  // close.
  const int64_t count = 2 * (static_cast<int64_t>(slices) + 1) * stacks;
  if (count * static_cast<int64_t>(sizeof(PolygonVertex)) > kMaxSphereBytes) return 0;
  auto* vertices = static_cast<PolygonVertex*>(
      MemAllocBack(static_cast<uint32_t>(count * static_cast<int64_t>(sizeof(PolygonVertex))), "tmpspvtx"));
  if (vertices == nullptr) return 0;

  PolygonVertex* v = vertices;
  for (int32_t i = 0; i < stacks; ++i) {
    // Angles run from the +z pole to the -z pole. A stack's a1 is computed just as the next
    // stack's a0, so neighbouring strips meet without a gap.
    const float a0 = static_cast<float>(i) * kSpherePi / static_cast<float>(stacks);
    const float a1 = static_cast<float>(i + 1) * kSpherePi / static_cast<float>(stacks);
    const float z0 = std::cos(a0) * radius + centre.z;
    const float z1 = std::cos(a1) * radius + centre.z;
    const float r0 = std::sin(a0) * radius;
    // The last ring closes exactly on the pole.
    const float r1 = i + 1 == stacks ? 0.0f : std::sin(a1) * radius;
    for (int32_t j = 0; j <= slices; ++j) {
      float c = 1.0f, s = 0.0f;
      // The last column uses the exact values of angle 0 and so coincides with the first. This
      // also avoids dividing by zero when slices is 0.
      if (j != slices) {
        const float b = static_cast<float>(j) * kSphereTwoPi / static_cast<float>(slices);
        c = std::cos(b);
        s = std::sin(b);
      }
      // Upper and lower ring alternate, the order a triangle strip needs.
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
