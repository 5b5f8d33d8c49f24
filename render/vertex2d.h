// Filling the 2D and polygon vertex records of the graphics layer, and the
// small shapes built from them.
#pragma once

#include <cstdint>

#include "graphics/texture/draw_2d.h"

struct Vec4;

// Each setter writes one record in place; the reserved bytes at the end of
// the 2D records keep whatever they held. Depths are stored as 65535 minus
// the depth: 0 nearest, 65535 farthest.

// x and y become floats; the depth field is the low 16 bits of ~depth, which
// is 65535 - depth for depths 0..65535.
void SetSpriteVertex(SpriteVertex* out, int16_t x, int16_t y, int32_t depth, uint8_t r, uint8_t g, uint8_t b,
                     uint8_t a, float u, float v);
// The depth is taken toward zero to a whole number within 0..65535 (a NaN
// counts as 0) before it is stored.
void SetSpriteVertexFD(SpriteVertex* out, float x, float y, float depth, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                       float u, float v);
void SetSpriteVertexF(PolygonVertex* out, float x, float y, float z, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                      float u, float v);
void SetColorVertex(ColorVertex* out, int16_t x, int16_t y, int32_t depth, uint8_t r, uint8_t g, uint8_t b,
                    uint8_t a);
// One rectangle of kind 2 in two consecutive records: (x0, y0, tu0, tv0) and
// (x1, y1, tu1, tv1), both with the colour and the depth field 65535 - depth.
void SetRectVertexPair(SpriteVertex20* pair, int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint32_t depth,
                       uint8_t r, uint8_t g, uint8_t b, uint8_t a, float tu0, float tv0, float tu1, float tv1);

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
