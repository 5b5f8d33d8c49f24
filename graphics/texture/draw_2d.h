// Screen-space drawing through the texture manager: the textured 2D vertex
// and the primitive kinds every 2D submit takes. Positions are 2D units,
// u and v texels of the bound texture, depth stored as 65535 - depth.
//
// The list builders that turn the vertices into device draws come with the
// 2D drawing. Until then a draw that passes the texture manager's tests binds
// its texture, as the builder will, and is handed to the recorder installed
// here (tests watch it); with none it goes no further.
#pragma once

#include <cstdint>

struct SpriteVertex {
  float u, v;
  uint8_t r, g, b, a;
  float x, y;
  uint16_t depth;
  uint16_t reserved;
};
static_assert(sizeof(SpriteVertex) == 24, "the 24-byte textured 2D vertex");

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

struct PrimitiveDraw {
  int32_t slot;
  const SpriteVertex* vertices;
  int32_t vertex_count;
  int32_t count;
  uint32_t flags;
  int32_t type;
};
using PrimitiveRecorder = void (*)(void* context, const PrimitiveDraw& draw);
// Null stops recording.
void SetPrimitiveRecorder(PrimitiveRecorder recorder, void* context);
