// Screen-space drawing through the texture manager: the 2D vertex layouts
// every 2D submit takes, the primitive kinds and the strip table of the
// screen filters. Positions are 2D units (virtual screen, high-resolution
// layout or render pixels, as the program's layout mode says), u and v
// texels of the bound texture, depth stored as (1 - depth) x 65535.
//
// The texture manager's draw operations (CTexMgr::DrawPrimitives and its
// sisters) turn these into device draws through the list builders of
// graphics/texture/prim_list.h.
#pragma once

#include <cstdint>

// Textured, float position (24 bytes).
struct SpriteVertex {
  float u, v;  // texels
  uint8_t r, g, b, a;
  float x, y;
  uint16_t depth;
  uint16_t reserved;  // not read
};
static_assert(sizeof(SpriteVertex) == 24);

// Textured, 16-bit position (20 bytes).
struct SpriteVertex20 {
  float u, v;  // texels
  uint8_t r, g, b, a;
  int16_t x, y;
  uint16_t depth;
  uint16_t reserved;
};
static_assert(sizeof(SpriteVertex20) == 20);

// Untextured, float position (16 bytes).
struct ColorVertex {
  uint8_t r, g, b, a;
  float x, y;
  uint16_t depth;
  uint16_t reserved;
};
static_assert(sizeof(ColorVertex) == 16);

// Untextured, 16-bit position (12 bytes).
struct ColorVertex12 {
  uint8_t r, g, b, a;
  int16_t x, y;
  uint16_t depth;
  uint16_t reserved;
};
static_assert(sizeof(ColorVertex12) == 12);

// Textured 3D vertex of the polygon path, passed through unchanged: u and v
// are fractions of the texture, the position is transformed by the shader.
struct PolygonVertex {
  float u, v;
  uint8_t r, g, b, a;
  float x, y, z;
};
static_assert(sizeof(PolygonVertex) == 24);

enum PrimitiveKind : int32_t {
  kPrimTriangleList = 0,
  kPrimTriangleStrip = 1,
  kPrimRectangles = 2,  // two opposite corners each: top-left, bottom-right
  kPrimTriangleFan = 3,
  kPrimLineList = 4,
  kPrimLineStrip = 5,
};

// Vertices that `count` primitives of the kind are given with; 0 for
// another kind, a negative count or one whose vertices would not fit 32 bits.
int32_t PrimVertexCount(int32_t count, int32_t type);

// The depth field of a depth, clamped to 0..1: depth 1 gives 0, depth 0 65535.
uint16_t DepthField(float depth);
// alpha x 255 truncated and clamped to 0..255.
uint8_t AlphaByte(float alpha);

// Eight vertical strips 60 units wide over a 480 x 272 area, as rectangle
// pairs (top-left, bottom-right), opaque white at depth field 0xFFFF. The
// texel fields are the positions scaled by the render width / 480 of program
// start, before any size is known: they are 0. The screen filters take
// their texels from the positions.
constexpr int32_t kStripVertices = 16;
extern const SpriteVertex20 StripTable[kStripVertices];
