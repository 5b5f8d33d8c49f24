// Screen-space drawing through the texture manager: the 2D vertex records,
// the polygon vertex of the matrix path, and the primitive kinds every 2D
// submit takes. Positions are 2D units, u and v texels of the bound texture
// (fractions of it for polygons), depth stored as 65535 - depth. The last
// 16 bits of the 2D records are reserved: nothing here reads them.
//
// The list builders that turn the vertices into device draws come with the
// 2D drawing. Until then a draw that passes the texture manager's tests binds
// its texture, as the builder will, and is handed to the recorder installed
// here (tests watch it); with none it goes no further.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"

struct SpriteVertex {
  float u, v;
  uint8_t r, g, b, a;
  float x, y;
  uint16_t depth;
  uint16_t reserved;
};
static_assert(sizeof(SpriteVertex) == 24, "the 24-byte textured 2D vertex");

// Textured, with a whole-number position.
struct SpriteVertex20 {
  float u, v;
  uint8_t r, g, b, a;
  int16_t x, y;
  uint16_t depth;
  uint16_t reserved;
};
static_assert(sizeof(SpriteVertex20) == 20, "the 20-byte textured 2D vertex");

// Untextured.
struct ColorVertex {
  uint8_t r, g, b, a;
  float x, y;
  uint16_t depth;
  uint16_t reserved;
};
static_assert(sizeof(ColorVertex) == 16, "the 16-byte untextured 2D vertex");

// Untextured, with a whole-number position.
struct ColorVertex12 {
  uint8_t r, g, b, a;
  int16_t x, y;
  uint16_t depth;
  uint16_t reserved;
};
static_assert(sizeof(ColorVertex12) == 12, "the 12-byte untextured 2D vertex");

// Textured polygon vertex with a float depth, for the polygon path that
// transforms by matrices.
struct PolygonVertex {
  float u, v;  // 0..1 of the texture
  uint8_t r, g, b, a;
  float x, y, z;
};
static_assert(sizeof(PolygonVertex) == 24, "the 24-byte polygon vertex");

enum PrimitiveKind : int32_t {
  kPrimTriangleList = 0,
  kPrimTriangleStrip = 1,
  kPrimRectangles = 2,  // two opposite corners each
  kPrimTriangleFan = 3,
  kPrimLineList = 4,
  kPrimLineStrip = 5,
};

// Vertices that `count` primitives of the kind take; 0 for another kind.
int32_t PrimVertexCount(int32_t count, int32_t type);

// The record each submit hands to the recorder.
enum VertexFormat2D : int32_t {
  kFormatSprite,    // SpriteVertex
  kFormatSprite20,  // SpriteVertex20
  kFormatColor,     // ColorVertex
  kFormatColor12,   // ColorVertex12
  kFormatPolygon,   // PolygonVertex through DrawPolygon3D
};

// What DrawPolygon3D was given beside its vertices.
struct PolygonDraw {
  Mat44 world, view, projection;
  float multiply[4];
  float add[4];
  float offset[2];
  int32_t flag;
  uint8_t wireframe;  // the wireframe flag at the time of the draw
};

struct PrimitiveDraw {
  int32_t slot;  // -1 for the untextured forms
  const SpriteVertex* vertices;  // the 24-byte sprite form; null for the others
  int32_t vertex_count;
  int32_t count;
  uint32_t flags;
  int32_t type;
  int32_t format;  // VertexFormat2D
  const void* data;  // the vertices as submitted, of any form
  const PolygonDraw* polygon;  // polygons only
};
using PrimitiveRecorder = void (*)(void* context, const PrimitiveDraw& draw);
// Null stops recording.
void SetPrimitiveRecorder(PrimitiveRecorder recorder, void* context);

// The graphics layer's wireframe byte: while set, each queued primitive is
// drawn with wireframe fill.
uint8_t& WireframeFlag();
