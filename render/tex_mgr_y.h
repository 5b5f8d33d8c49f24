// The game's texture manager: the graphics layer's manager with the game's
// file loading and level release, and the game's 2D submits: arrays tinted
// by one colour before they are queued, and sprite quads with rotation and
// colour add.
#pragma once

#include "actor/calc.h"
#include "graphics/texture/draw_2d.h"
#include "graphics/texture/tex_mgr.h"

class CTexMgr_Y final : public CTexMgr, public CCalc {
public:
  // Loads with the file name lower-cased (the folder keeps its case) and,
  // while it loads, the texture folder set to the file's own folder, so
  // that files the texture names resolve beside it; the folder setting is
  // put back afterwards. -1 when it cannot be loaded.
  TexSlot LoadFile(const char* path, int32_t format, int32_t reload) override;
  // Clears the level mark of every emptied slot first, so that no emptied
  // slot keeps a mark past the release.
  int32_t ReleaseLevel(int32_t level) override;

  // Each multiplies every byte of the vertices `count` primitives of the kind
  // take by the matching channel of the packed 0xAARRGGBB colour over 255
  // (taken toward zero; a channel of 255 keeps the byte), in the caller's
  // array, then queues the array. The graphics layer's result (1 queued, 0
  // not). A kind the submit does not take (the textured ones take 0..3, the
  // untextured 0..4) or a count outside 1..65535 returns 0 with the array
  // untouched.
  int32_t DrawSpritesTinted(TexSlot slot, SpriteVertex* vertices, int32_t count, int32_t kind, uint32_t colour);
  int32_t DrawSprites20Tinted(TexSlot slot, SpriteVertex20* vertices, int32_t count, int32_t kind, uint32_t colour);
  int32_t DrawColorSpritesTinted(ColorVertex* vertices, int32_t count, int32_t kind, uint32_t colour);
  int32_t DrawColorSprites12Tinted(ColorVertex12* vertices, int32_t count, int32_t kind, uint32_t colour);

  // A textured rectangle (x0, y0)-(x1, y1) in 2D units with the texture part
  // (fractions), depth 0..65535, alpha 0..1, turned by angle radians about
  // its centre (clockwise on screen), the packed colours multiplied and
  // added in the shader. -1 for a negative slot, else 0 (also when the cue
  // had no room for it).
  int32_t DrawSpriteEx(TexSlot slot, float x0, float y0, float x1, float y1, float tu0, float tv0, float tu1,
                       float tv1, float depth, float alpha, float angle, uint32_t mulColour, uint32_t addColour);
  int32_t DrawSpriteExI(TexSlot slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float tu0, float tv0, float tu1,
                        float tv1, float depth, float alpha, float angle, uint32_t mulColour, uint32_t addColour);
};
