// Window frames and bars drawn from one texture region cut in three or nine
// parts: the corners (or ends) are drawn one texel per pixel and the edges
// and the middle stretch, so a frame of any size keeps its border.
#pragma once

#include <cstdint>

#include "graphics/texture/tex_mgr.h"

enum FrameKind : int32_t {
  kFrameThree = 0,  // three parts, side by side or stacked
  kFrameNine = 1,
};

struct FrameRecord {
  int32_t kind;     // FrameKind
  int32_t stacked;  // three parts: 0 side by side, 1 stacked
  // Screen lines in pixels of the 2D space. Side by side uses the four
  // column lines and rows 0 and 3 (top and bottom); stacked the four row
  // lines and columns 0 and 3 (left and right).
  float x[4];
  float y[4];
  // The texture region in texels.
  float u_left, u_right, v_top, v_bottom;
};

// Each setter fills the whole record; note that the texture region is given
// as left, top, right, bottom.
void SetFrameRow3(FrameRecord* record, float x0, float x1, float x2, float x3, float top, float bottom, float u_left,
                  float v_top, float u_right, float v_bottom);
void SetFrameColumn3(FrameRecord* record, float left, float right, float y0, float y1, float y2, float y3,
                     float u_left, float v_top, float u_right, float v_bottom);
void SetFrameRect9(FrameRecord* record, float x0, float x1, float x2, float x3, float y0, float y1, float y2, float y3,
                   float u_left, float v_top, float u_right, float v_bottom);

// Draws the record's rectangles as one rectangle list with the slot's
// texture: colour 0xAARRGGBB, its alpha times alpha (held to 0..1). Screen
// lines are taken to whole pixels, texels stay fractional. The texture
// manager's result, 0 for a record of another kind.
int32_t DrawFramePanel(CTexMgr& tex, TexSlot slot, const FrameRecord& record, float alpha, uint32_t colour);
