/*
 * Turns a layout into a FrameRecord and a FrameRecord into one list of textured rectangles. The
 * setters store four screen lines for each axis, repeating the outer ones on an axis that is not
 * cut. DrawFramePanel derives four matching texture lines for each axis, walks the grid between
 * them and hands the texture manager three or nine rectangles in a single call.
 */
#include "render/frame_panel.h"

#include "core/table/number.h"
#include "graphics/texture/draw_2d.h"

namespace {

constexpr int32_t kMaxRects = 9;

struct Lines {
  float at[4];
};

// Texture lines of one axis: the ends of the region and, between them, the
// screen parts' sizes from each end.
Lines TextureLines(const float (&screen)[4], float first, float last) {
  return {{first, first + (screen[1] - screen[0]), last - (screen[3] - screen[2]), last}};
}

// Only entries 0 and 3 are read for an uncut axis; the two between are filler.
Lines Ends(float first, float last) { return {{first, first, last, last}}; }

}  // namespace

void SetFrameRow3(FrameRecord* record, float x0, float x1, float x2, float x3, float top, float bottom, float u_left,
                  float v_top, float u_right, float v_bottom) {
  *record = FrameRecord{kFrameThree, 0, {x0, x1, x2, x3}, {top, top, bottom, bottom}, u_left, u_right, v_top,
                        v_bottom};
}

void SetFrameColumn3(FrameRecord* record, float left, float right, float y0, float y1, float y2, float y3,
                     float u_left, float v_top, float u_right, float v_bottom) {
  *record = FrameRecord{kFrameThree, 1, {left, left, right, right}, {y0, y1, y2, y3}, u_left, u_right, v_top,
                        v_bottom};
}

void SetFrameRect9(FrameRecord* record, float x0, float x1, float x2, float x3, float y0, float y1, float y2, float y3,
                   float u_left, float v_top, float u_right, float v_bottom) {
  *record = FrameRecord{kFrameNine, 0, {x0, x1, x2, x3}, {y0, y1, y2, y3}, u_left, u_right, v_top, v_bottom};
}

int32_t DrawFramePanel(CTexMgr& tex, TexSlot slot, const FrameRecord& record, float alpha, uint32_t colour) {
  // Which grid lines the parts run between: all four on a cut axis, the two
  // ends on the other.
  bool cut_x = true, cut_y = true;
  if (record.kind == kFrameThree) {
    cut_x = record.stacked == 0;
    cut_y = !cut_x;
  } else if (record.kind != kFrameNine) {
    return 0;
  }
  const Lines us = cut_x ? TextureLines(record.x, record.u_left, record.u_right) : Ends(record.u_left, record.u_right);
  const Lines vs = cut_y ? TextureLines(record.y, record.v_top, record.v_bottom) : Ends(record.v_top, record.v_bottom);
  // Written so that a NaN alpha fails the first comparison and becomes 0.
  const float held = alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f;
  const auto a = static_cast<uint8_t>(static_cast<float>(colour >> 24) * held);

  SpriteVertex corners[2 * kMaxRects];
  int32_t rects = 0;
  for (int32_t row = 0; row < 3; ++row) {
    if (!cut_y && row != 1) continue;
    for (int32_t column = 0; column < 3; ++column) {
      if (!cut_x && column != 1) continue;
      // An axis that is not cut spans its ends: lines 0 and 3.
      const int32_t x0 = cut_x ? column : 0, x1 = cut_x ? column + 1 : 3;
      const int32_t y0 = cut_y ? row : 0, y1 = cut_y ? row + 1 : 3;
      for (int32_t end = 0; end < 2; ++end) {
        const int32_t xi = end == 0 ? x0 : x1, yi = end == 0 ? y0 : y1;
        // Each rectangle is two opposite corners. Neighbours read the same line index, so their
        // edges truncate to the same pixel and meet without a gap.
        corners[2 * rects + end] = SpriteVertex{us.at[xi],
                                                vs.at[yi],
                                                static_cast<uint8_t>(colour >> 16),
                                                static_cast<uint8_t>(colour >> 8),
                                                static_cast<uint8_t>(colour),
                                                a,
                                                static_cast<float>(TruncSaturated(record.x[xi])),
                                                static_cast<float>(TruncSaturated(record.y[yi])),
                                                DepthField(0.0f),
                                                0};
      }
      ++rects;
    }
  }
  return tex.DrawPrimitives(slot, corners, rects, 0, kPrimRectangles);
}
