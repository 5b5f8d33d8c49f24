// Small drawers that the HUD, the menus, inline text images and the field
// overlays share: ASCII text from a picture sheet, one icon drawer per icon
// sheet, digit strings on the battle HUD sheet, item icons standing in the
// 3D scene, and the textured pie slice of round gauges. None keeps state.
//
// The sheets are system textures of the global object ("system/ascii2l.itp",
// the two item sheets "system/itmicon1.itp", "system/sklicon2.itp",
// "system/if_btl.itp") and the game object's two condition sheets
// ("system/cond1.itp", "system/cond2.itp"). The scene's drawers are
// operations of the game scene and draw with the game object's texture
// manager. Colours are packed 0xAARRGGBB; an add colour of 0 is none.
#pragma once

#include <cstdint>

#include "graphics/texture/draw_2d.h"
#include "graphics/texture/tex_mgr.h"

class CGame;
class GameMain;

// ---- sheet text ----
// An ASCII text on the 21-column sheet of 48-texel cells, each glyph 24 x
// scale units square and advancing by its own width. Per character (bytes
// 0x80 and above, and control bytes, have no glyph and no advance, but
// count in the arrays): x and y offsets (low 16 bits used), grow factors (a
// glyph grows by its advance x g on each side across and 24 g up and down)
// and alphas scaling the colour's alpha; each array may be null. The
// vertices come from the command cue. Returns the advance; 0 for an empty
// text or when the cue has no room.
int32_t DrawSheetAsciiText(int32_t x, int16_t y, float scale, uint32_t colour, const char* text,
                           const int32_t* x_offsets, const int32_t* y_offsets, const float* grow_factors,
                           const uint8_t* alphas);

// The advance DrawSheetAsciiText gives the text at the scale, without
// drawing: each glyph's width times the scale, truncated, summed.
int32_t MeasureSheetAsciiText(const char* text, float scale);

// ---- icons: a square of 16 x scale units with its top left at (x, y) ----
// Condition icon n (0..31, 16 a sheet, 4 x 4 cells).
void DrawSheetIcon(GameMain& scene, int32_t icon, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                   uint32_t add);
// Item icon 0..511 (256 a sheet); always opaque, its alpha goes into the
// colour's alpha byte.
void DrawItemIcon(GameMain& scene, int32_t icon, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                  uint32_t add);
// Skill icon: 20 x scale units square.
void DrawSkillIcon(GameMain& scene, int32_t icon, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                   uint32_t add);
// Symbol 0..11 of the battle HUD sheet; 6 and 7 are twice as wide and
// centred on the left half. Another kind draws the sheet's spare cell.
void DrawHudSymbol(GameMain& scene, int32_t kind, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                   uint32_t add);
// Cell n (from 1) of a texture cut in 8 x 8 (cells 1 to 8 in the second
// row), inset by half a texel, over the rectangle.
void DrawGridCell(CGame& game, TexSlot slot, int32_t cell, float x0, float y0, float x1, float y1, float alpha);
// An item icon as a half-unit square standing at the position in the scene,
// turned to the camera; the third argument is not used.
void DrawItemBillboard(GameMain& scene, int32_t icon, const float* position, int32_t unused, float scale,
                       uint32_t mul_colour, uint32_t add_colour);

// ---- digit strings on the battle HUD sheet ----
// Kinds 0 and 4, 1 and 5, 2 and 6 are three rows of glyphs; kind 3 and
// kinds above 6 draw nothing.
// The value right-aligned in a field of `digits` (at most 7) characters,
// padded with blanks (kinds 0 to 2) or zeros (4 to 6).
void DrawHudNumber(GameMain& scene, int32_t kind, int16_t x, int16_t y, int32_t value, int32_t digits, float alpha,
                   uint32_t colour);
// Digits, "+" and "-"; "/" in kinds 1 and 5 and ":" in kinds 2 and 6; any
// other character leaves a gap.
void DrawHudString(GameMain& scene, int32_t kind, int16_t x, int16_t y, const char* text, float alpha,
                   uint32_t colour);

// ---- the sector fan ----
struct SectorFanParams {
  SpriteVertex* vertices;  // room for 7
  int16_t centre_x, centre_y;
  int16_t x0, y0, x1, y1;  // the rectangle that clips the fan
  float u0, v0, u1, v1;    // texels at (x0, y0) and (x1, y1)
  float start_angle, end_angle;  // radians; 0 points straight down
  // 0 or more (or not a number): clockwise on screen, rewritten to 1.0 with
  // the rectangle's x and u ends swapped; negative: counter-clockwise,
  // rewritten to -1.0.
  float direction;
  uint8_t alpha;
  uint32_t colour;  // 0x00RRGGBB
};

// The triangle fan (apex, start point, the rectangle's corners passed,
// end point) that covers the part of the rectangle swept from the start to
// the end angle. The vertex count, 3 to 7; 0 without vertex room.
int32_t BuildSectorFan(SectorFanParams& params);
