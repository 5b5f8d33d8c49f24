// The 2D drawing helpers of the game over the texture manager's primitive
// calls: the tinted submits that multiply a whole vertex array by one colour
// before it is queued, the sprite quad with rotation and an added colour,
// the half extents of the 2D space, and the light-volume sphere. The vertex
// records and primitive kinds are graphics/texture/draw_2d.h's.
#pragma once

#include <cstdint>

#include "graphics/texture/draw_2d.h"
#include "graphics/texture/tex_mgr.h"

struct Vec4;

// ---- tinted submits ----
// Each multiplies red, green, blue and alpha of every vertex that `count`
// primitives of the kind read by the channel of the 0xAARRGGBB colour (a
// channel of 255 keeps the byte), in the caller's array, then queues it
// with the texture manager's matching call and gives that call's result.
// Kinds 0 to 3 only: another kind gives 0 and leaves the array alone.
int32_t DrawSpritesTinted(CTexMgr& tex, TexSlot slot, SpriteVertex* vertices, int32_t count, int32_t kind,
                          uint32_t colour);
int32_t DrawSprites20Tinted(CTexMgr& tex, TexSlot slot, SpriteVertex20* vertices, int32_t count, int32_t kind,
                            uint32_t colour);

// ---- sprite quads ----
// The texture part (fractions, shifted by half a texel) over the rectangle
// in 2D units, turned by the angle (radians, clockwise on screen) about its
// centre, as a polygon with a multiply and an added colour (0xAARRGGBB
// each); depth 0..65535, alpha 0..1 held to 0..255 as a byte. -1 for a
// negative slot, else 0.
int32_t DrawSpriteEx(CTexMgr& tex, TexSlot slot, float x0, float y0, float x1, float y1, float tu0, float tv0,
                     float tu1, float tv1, float depth, float alpha, float angle, uint32_t mul_colour,
                     uint32_t add_colour);
int32_t DrawSpriteExI(CTexMgr& tex, TexSlot slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float tu0,
                      float tv0, float tu1, float tv1, float depth, float alpha, float angle, uint32_t mul_colour,
                      uint32_t add_colour);

// Half the width and height of the current 2D space: (240, 135) on the
// virtual screen, half the render size in pixel-coordinate mode, (480, 270)
// while the high-resolution layout is pushed.
void GetScreenHalfExtent(float* x, float* y);

// ---- the light-volume sphere ----
// One triangle strip per stack, stacks one after another.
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
