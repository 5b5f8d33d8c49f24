// Vertex records of the 2D and polygon drawing paths, and the small shapes
// built from them. So far the polygon vertex and the unit sphere that light
// volumes are drawn with.
#pragma once

#include <cstdint>

struct Vec4;

// Textured polygon vertex with a float depth, for the polygon path that
// transforms by matrices. 24 bytes, in this order.
struct PolygonVertex {
  float u, v;  // 0..1 of the texture
  uint8_t r, g, b, a;
  float x, y, z;
};
static_assert(sizeof(PolygonVertex) == 24);

// The light-volume sphere: one triangle strip per stack, stacks one after
// another.
struct UnitSphereMesh {
  PolygonVertex* vertices;  // arena block "tmpspvtx", null when none
  int32_t count;
};

// Fills a new block (from the back of the arena) with a sphere of the given
// slices and stacks around the centre: 2 x (slices + 1) x stacks white
// vertices with u = v = 0, each stack one strip. The count, with the block
// in *out; 0 and nothing written when there are no stacks, the slices are
// negative or the arena has no room.
int32_t MakeSphereMesh(PolygonVertex** out, int32_t slices, int32_t stacks, const Vec4& centre, float radius);

// Frees an engine block; nothing for null.
void MemFreeIfSet(void* block);
