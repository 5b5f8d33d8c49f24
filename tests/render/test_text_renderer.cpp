// The simple text drawers and frame panels on the headless recording:
// shadow and outline copies, the rune and tiny sheets, fixed pitch, the
// built-in font, and the three- and nine-part panels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "render/font2.h"
#include "render/frame_panel.h"
#include "render/text_renderer.h"
#include "tests/render/draw_world.h"

namespace {

// Each test calls a text or panel drawer with state held in global (text, font, pixel_coord), then
// reads the recorded draws back as text quads, raw vertices or list rectangles and compares them
// with values worked out by hand. Places are passed in units of a virtual screen and recorded in
// pixels at twice the size, which is where the factor 2.0f in the expectations comes from. Mark()
// starts a new stretch of the recording, so a test that draws several times calls it before a
// drawing whose output it counts. Texture coordinates are multiplied back by the sheet size to
// compare whole texels.
class TextRendererTest : public DrawWorldTest {
protected:
  TextRenderer* text() { return &global->text; }

  // The triangle-list vertices drawn with the slot since Mark().
  std::vector<RecordedVertex> VerticesOf(TexSlot slot) const {
    // Vertices are joined in draw order, so callers can index them as one run of six per cell even
    // if the text was split over several draws.
    std::vector<RecordedVertex> out;
    for (const RecordedDraw& d : Draws())
      if (d.slot == slot) out.insert(out.end(), d.vertices.begin(), d.vertices.end());
    return out;
  }
};

TEST_F(TextRendererTest, ShadowTextDrawsABlackCopyOneUnitDownRight) {
  // A null string returns an advance of 0 and must not leave even the shadow behind.
  EXPECT_EQ(DrawShadowText(text(), 10, 20, nullptr, 0xFFFFFF, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f), 0);
  EXPECT_TRUE(Draws().empty());
  const int32_t advance = DrawShadowText(text(), 10, 20, "AB", 0x336699, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f);
  // The advance is that of the plain text at size 16; the shadow's offset does not widen it.
  EXPECT_EQ(advance, Font2MeasureSjis(&global->font, "AB", 16.0f, nullptr, nullptr, nullptr, 1.0f));
  const std::vector<TextQuad> quads = TextQuads();
  // A quad stands for a whole string, not a character: "AB" gives one for the shadow and one for
  // the text. The shadow comes first so that the text covers it, at 2 x (10 + 1) = 22 and 2 x (20
  // + 1) = 42.
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].rgb, 0u);
  EXPECT_EQ(quads[0].x, 22.0f);
  EXPECT_EQ(quads[0].y, 42.0f);
  EXPECT_EQ(quads[1].rgb, 0x336699u);
  EXPECT_EQ(quads[1].x, 20.0f);
  EXPECT_EQ(quads[1].y, 40.0f);
}

// Twelve copies a whole pixel of the full-resolution screen apart: on the
// virtual screen the text goes to pixels, its place and size doubled.
TEST_F(TextRendererTest, OutlinedTextDrawsTwelveCopiesInPixels) {
  struct Offset {
    float dx, dy;
    uint8_t alpha;
  };
  // Alpha 0.5: the copies at 0.25 x 0.2 = 0.05 and 0.25 x 0.95 = 0.2375.
  const Offset copies[12] = {{-2, 0, 12}, {2, 0, 12},  {0, -2, 12}, {0, 2, 12},  {1, 1, 12},  {1, -1, 12},
                             {-1, 1, 12}, {-1, -1, 12}, {-1, 0, 60}, {1, 0, 60}, {0, -1, 60}, {0, 1, 60}};
  // The copy offsets are the same in both modes, while the text's own place and size double only
  // on the virtual screen. Scaling the offsets along with the text would fail the first pass.
  for (const bool pixels : {false, true}) {
    SCOPED_TRACE(pixels ? "in pixels" : "on the virtual screen");
    global->pixel_coord = pixels ? 1 : 0;
    Mark();
    // The last argument picks the outline colour: 1 gives white here, 0 gives black at the end of
    // the test.
    DrawOutlineText(text(), 10, 20, "A", 0x00FF00, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 1);
    EXPECT_EQ(global->pixel_coord, pixels ? 1u : 0u) << "the mode comes back";
    const std::vector<TextQuad> quads = TextQuads();
    // Twelve outline copies, then the text itself, last so that it lies on top.
    ASSERT_EQ(quads.size(), 13u);
    const float x = pixels ? 10.0f : 20.0f, y = pixels ? 20.0f : 40.0f, size = pixels ? 16.0f : 32.0f;
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(quads[i].rgb, 0xFFFFFFu) << i;
      EXPECT_EQ(quads[i].x, x + copies[i].dx) << i;
      EXPECT_EQ(quads[i].y, y + copies[i].dy) << i;
      // Alpha is cut to a byte, not rounded: 0.05 x 255 = 12.75 gives 12, 0.2375 x 255 = 60.56
      // gives 60, and the text's 0.5 gives 127.
      EXPECT_EQ(quads[i].alpha, copies[i].alpha) << i;
      EXPECT_EQ(quads[i].size, size) << i;
    }
    EXPECT_EQ(quads[12].rgb, 0x00FF00u);
    EXPECT_EQ(quads[12].x, x);
    EXPECT_EQ(quads[12].y, y);
    EXPECT_EQ(quads[12].size, size);
    EXPECT_EQ(quads[12].alpha, 127);
  }
  global->pixel_coord = 0;
  Mark();
  DrawOutlineText(text(), 10, 20, "A", 0x00FF00, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0);
  EXPECT_EQ(TextQuads()[0].rgb, 0u) << "a black outline";
}

TEST_F(TextRendererTest, TextSizeSetsTheFixedPitchInSixteenthsOfTheBaseSize) {
  EXPECT_EQ(SetTextSize(text(), 24.0f), 0);
  EXPECT_EQ(global->font.pitch, 24) << "150 % of 16";
  // The pitch is cleared before measuring, so the widths compared below are proportional ones.
  SetTextSize(text(), 0.0f);
  EXPECT_EQ(global->font.pitch, 0) << "proportional";
  int32_t width = 0, height = 0;
  // The scale multiplies the base size: 1.5 x 16 = 24, which is also the height reported.
  EXPECT_EQ(MeasureText(text(), "AB", 1.5f, &width, &height, 1.0f),
            Font2MeasureSjis(&global->font, "AB", 24.0f, nullptr, nullptr, nullptr, 1.0f));
  EXPECT_EQ(height, 24);
  EXPECT_EQ(MeasureText(text(), nullptr, 1.5f, &width, &height, 1.0f), 0);
}

TEST_F(TextRendererTest, RuneTextTakesItsCellsFromTheSheetAndAdvancesSevenTenths) {
  struct Case {
    int32_t mode;
    const char* text;
    float u, v;  // texels of the first cell
    int32_t advance;
  };
  // The sheet is a grid of 32-texel cells with the character code's high four bits as row and low
  // four as column. 'A' is 0x41, so row 4, column 1: u 32, v 128. Mode 2 reads it as 'a', 0x61, in
  // row 6: v 192. '0' is 0x30: u 0, v 96.
  const Case cases[] = {
      {1, "ABC", 32, 128, 33},  // 3 x 16 x 0.7 = 33.6
      {2, "ABC", 32, 192, 33},  // capitals in the small letters' cells
      {1, "\xC1", 32, 128, 11},  // the high bit is dropped
      {1, "0123456789012345678901234567890", 0, 96, 347},  // more than the stack holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Mark();
    // The sum is cut once, at the end: 31 characters x 11.2 = 347.2 gives 347, where cutting each
    // step to 11 would give 341.
    EXPECT_EQ(DrawAsciiText(text(), c.mode, 10, 20, c.text, 0xFFFFFF, 1.0f, 1.0f, 1.0f, 0.0f), c.advance);
    const std::vector<RecordedVertex> v = VerticesOf(Sheet(kTexRuneFont));
    ASSERT_EQ(v.size(), 6 * std::string(c.text).size());
    EXPECT_FLOAT_EQ(v[0].u * kRuneSheetW, c.u);
    EXPECT_FLOAT_EQ(v[0].v * kRuneSheetH, c.v);
    // Vertex 4 is the corner opposite vertex 0, so the two together fix the whole cell.
    EXPECT_FLOAT_EQ(v[4].u * kRuneSheetW, c.u + 32.0f);
    EXPECT_FLOAT_EQ(v[4].v * kRuneSheetH, c.v + 32.0f);
    // The next cell 0.7 of a cell on, positions cut to whole units.
    if (v.size() > 6) { EXPECT_EQ(PixelX(v[6].x), 2.0f * 21.0f); }
  }
  // A slant moves the top edge.
  Mark();
  DrawAsciiText(text(), 1, 10, 20, "A", 0xFFFFFF, 1.0f, 1.0f, 1.0f, 4.0f);
  const std::vector<RecordedVertex> v = VerticesOf(Sheet(kTexRuneFont));
  ASSERT_EQ(v.size(), 6u);
  // Vertex 0 is on the top edge and moves by the slant, 10 + 4 = 14; vertex 2 is on the bottom
  // edge and stays at 10.
  EXPECT_EQ(PixelX(v[0].x), 2.0f * 14.0f);
  EXPECT_EQ(PixelX(v[2].x), 2.0f * 10.0f);

  EXPECT_EQ(DrawAsciiText(text(), 1, 10, 20, nullptr, 0xFFFFFF, 1.0f, 1.0f, 1.0f, 0.0f), 0);
  // A sheet slot of -1 makes the drawer return 0. It is not put back in this test, so further
  // drawing checks belong above this line.
  global->text.rune_font = -1;
  EXPECT_EQ(DrawAsciiText(text(), 1, 10, 20, "A", 0xFFFFFF, 1.0f, 1.0f, 1.0f, 0.0f), 0);
  EXPECT_EQ(AsciiTextAdvance(text(), 3, 1.0f, 1.0f), 0);
}

TEST_F(TextRendererTest, TinyTextDrawsSixUnitCellsFiveUnitsApart) {
  DrawTinyText(text(), 10, 20, "GET!pqr", 0x123456, 0.5f);
  const std::vector<DrawnRect> cells = ListRects(Sheet(kTexFaceNames));
  ASSERT_EQ(cells.size(), 7u);
  // G, E, T, !, then p, q and r from columns 8 and 9.
  const int32_t expected[7][2] = {{7, 4}, {5, 4}, {4, 6}, {1, 0}, {8, 0}, {9, 0}, {8, 1}};
  // Cells are numbered from the space, eight to a row: 'G' is 0x47 - 0x20 = 39, so row 4, column
  // 7. From 'p', number 80, ten rows are used up and the count goes on in columns 8 and 9, two to
  // a row: 'r' is 82, so row 1, column 8.
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cells[i].x0, 2.0f * (10 + 5 * i));
    EXPECT_EQ(cells[i].y0, 40.0f);
    EXPECT_EQ(cells[i].x1 - cells[i].x0, 12.0f);
    EXPECT_EQ(cells[i].y1 - cells[i].y0, 12.0f);
    EXPECT_FLOAT_EQ(cells[i].u0 * kTinySheet, 6.0f * expected[i][0]);
    // The sheet is twice as high as it is wide, so v needs the extra factor of 2 that u does not.
    EXPECT_FLOAT_EQ(cells[i].v0 * kTinySheet * 2, 6.0f * expected[i][1]);
    EXPECT_FLOAT_EQ(cells[i].u1 * kTinySheet, 6.0f * expected[i][0] + 6.0f);
    EXPECT_EQ(cells[i].a, 127);
    EXPECT_EQ(cells[i].r, 0x12);
  }
  Mark();
  // Both calls fall under one Mark(), so the count of exactly 100 also shows that the null string
  // added no cell.
  DrawTinyText(text(), 10, 20, nullptr, 0x123456, 1.0f);
  DrawTinyText(text(), 10, 20, std::string(100, 'A').c_str(), 0x123456, 1.0f);
  EXPECT_EQ(ListRects(Sheet(kTexFaceNames)).size(), 100u) << "more than the stack holds";
}

TEST_F(TextRendererTest, TheBuiltInFontDrawsNothingAndItsTablesAreFreed) {
  // The sizes start at 5 so that the zeros below prove they were written, not just left alone.
  int32_t width = 5, height = 5;
  EXPECT_EQ(DrawDialogText(text(), 0, 0, "AB", 0xFFFFFF, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f), 0);
  EXPECT_EQ(MeasureDialogText(text(), "AB", 1.0f, &width, &height, 1.0f), 0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  EXPECT_TRUE(Draws().empty());
  // The release frees these blocks, so they must come from MemAlloc; a stack or static buffer
  // would not do.
  global->text.dialog_glyphs = static_cast<uint8_t*>(MemAlloc(16, "dlgfont"));
  global->text.dialog_line = static_cast<uint8_t*>(MemAlloc(16, "dlgfont"));
  EXPECT_EQ(ReleaseDialogFont(text()), 1);
  EXPECT_EQ(global->text.dialog_glyphs, nullptr);
  EXPECT_EQ(global->text.dialog_line, nullptr);
  // With both pointers already null a second release still reports 1, so it may be repeated.
  EXPECT_EQ(ReleaseDialogFont(text()), 1);
}

// ---- frame panels ----

TEST_F(TextRendererTest, NinePartPanelsKeepTheirCornersOneTexelAPixel) {
  const TexSlot slot = Sheet(kButtonGlyphSheet);
  FrameRecord panel{};
  // Only the outer texels are given; the inner lines follow from the corner sizes on screen. The
  // left corner is 8 wide, so 64 + 8 = 72, and the right is 100 - 92 = 8, so 96 - 8 = 88. The
  // middle stretches the 16 texels left over 84 units.
  SetFrameRect9(&panel, 0, 8, 92, 100, 0, 8, 52, 60, 64, 0, 96, 32);
  EXPECT_EQ(DrawFramePanel(*tex, slot, panel, 0.5f, 0x80FFFFFF), 1);
  const std::vector<DrawnRect> rects = ListRects(slot);
  ASSERT_EQ(rects.size(), 9u);
  const float xs[4] = {0, 8, 92, 100}, ys[4] = {0, 8, 52, 60};
  const float us[4] = {64, 72, 88, 96}, vs[4] = {0, 8, 24, 32};
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(std::to_string(r) + "," + std::to_string(k));
      // Parts are drawn row by row, left to right.
      const DrawnRect& rect = rects[3 * r + k];
      EXPECT_EQ(rect.x0, 2.0f * xs[k]);
      EXPECT_EQ(rect.y0, 2.0f * ys[r]);
      EXPECT_EQ(rect.x1, 2.0f * xs[k + 1]);
      EXPECT_EQ(rect.y1, 2.0f * ys[r + 1]);
      EXPECT_FLOAT_EQ(rect.u0 * kButtonSheet, us[k]);
      EXPECT_FLOAT_EQ(rect.v0 * kButtonSheet, vs[r]);
      EXPECT_FLOAT_EQ(rect.u1 * kButtonSheet, us[k + 1]);
      EXPECT_FLOAT_EQ(rect.v1 * kButtonSheet, vs[r + 1]);
      EXPECT_EQ(rect.a, 64) << "0x80 x 0.5";
    }
  }
}

TEST_F(TextRendererTest, ThreePartPanelsStretchTheirMiddle) {
  const TexSlot slot = Sheet(kButtonGlyphSheet);
  struct Case {
    const char* what;
    FrameRecord record;
    float screen[3][4];   // x0, y0, x1, y1 of each part, units
    float texels[3][4];   // u0, v0, u1, v1
  };
  FrameRecord row{}, column{};
  // Screen lines are cut to whole units; texels stay fractional.
  SetFrameRow3(&row, 10.7f, 14, 50, 54, 20, 30, 0.5f, 100, 8.5f, 110);
  SetFrameColumn3(&column, 10, 20, 0, 6, 40, 46, 32, 64, 48, 96);
  // End parts keep one texel a unit, measured before the screen lines are cut. In the row the left
  // part is 14 - 10.7 = 3.3 wide, so its texels end at 0.5 + 3.3 = 3.8, although it is drawn from
  // 10. The right part begins at 8.5 - 4 = 4.5.
  const Case cases[] = {
      {"side by side",
       row,
       {{10, 20, 14, 30}, {14, 20, 50, 30}, {50, 20, 54, 30}},
       {{0.5f, 100, 3.8f, 110}, {3.8f, 100, 4.5f, 110}, {4.5f, 100, 8.5f, 110}}},
      {"stacked",
       column,
       {{10, 0, 20, 6}, {10, 6, 20, 40}, {10, 40, 20, 46}},
       {{32, 64, 48, 70}, {32, 70, 48, 90}, {32, 90, 48, 96}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mark();
    DrawFramePanel(*tex, slot, c.record, 2.0f, 0xFF102030);
    const std::vector<DrawnRect> rects = ListRects(slot);
    ASSERT_EQ(rects.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(rects[i].x0, 2.0f * c.screen[i][0]) << i;
      EXPECT_EQ(rects[i].y0, 2.0f * c.screen[i][1]) << i;
      EXPECT_EQ(rects[i].x1, 2.0f * c.screen[i][2]) << i;
      EXPECT_EQ(rects[i].y1, 2.0f * c.screen[i][3]) << i;
      // Texels such as 3.8 have no exact float form and have been divided by the sheet size, hence
      // the tolerance.
      EXPECT_NEAR(rects[i].u0 * kButtonSheet, c.texels[i][0], 1e-3) << i;
      EXPECT_NEAR(rects[i].v0 * kButtonSheet, c.texels[i][1], 1e-3) << i;
      EXPECT_NEAR(rects[i].u1 * kButtonSheet, c.texels[i][2], 1e-3) << i;
      EXPECT_NEAR(rects[i].v1 * kButtonSheet, c.texels[i][3], 1e-3) << i;
      EXPECT_EQ(rects[i].a, 255) << "alpha held to 1";
      EXPECT_EQ(rects[i].g, 0x20) << i;
    }
  }
  Mark();
  FrameRecord other = row;
  // Only the kind differs from a record that has just been drawn, so the refusal rests on it
  // alone.
  other.kind = 2;
  EXPECT_EQ(DrawFramePanel(*tex, slot, other, 1.0f, 0xFFFFFFFF), 0);
  EXPECT_TRUE(Draws().empty());
}

}  // namespace
