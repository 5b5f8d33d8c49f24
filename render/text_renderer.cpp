/*
 * Turns strings into draw calls by two routes. Shift-JIS text goes to Font2DrawSjis, with the
 * shadow and outline styles built by calling the plain drawer several times and drawing the real
 * text last. 7-bit text is cut into cells of a texture sheet: the drawer fills a scratch vertex
 * buffer, one group per character, and submits it in a single DrawPrimitives call.
 * InitTextRenderer has to run first, since the drawers take the font, the sheet slots and the
 * texture manager from the struct. When one of these is missing they return early.
 */
#include "render/text_renderer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/table/number.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/draw_2d.h"
#include "render/font2.h"
#include "render/scratch_vertices.h"

namespace {

// A full-width character at scale 1.
constexpr float kScaleUnit = 16.0f;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Rune-font cells: 32 texels square, 16 to a row, each drawn 0.7 of its
// width after the one before.
constexpr int32_t kRuneCell = 32;
constexpr float kRuneStep = 0.7f;
// Two separate triangles per character, so six corners.
constexpr size_t kRuneVertices = 6;
// Longer strings take their vertices from the back of the arena.
constexpr size_t kRuneStackChars = 21;
constexpr size_t kTinyStackChars = 64;
// Tiny-font cells are 6 texels square, drawn 5 pixels apart.
constexpr int32_t kTinyCell = 6;
constexpr int32_t kTinyStep = 5;
constexpr const char* kScratchTag = "tmpfont";

// The outline's copies: a far ring at a fifth of the alpha, a near ring at
// most of it.
constexpr float kFarRing[8][2] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr float kNearRing[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr float kFarAlpha = 0.2f;
// Both ring alphas multiply the square of the caller's alpha, so the outline fades faster than the
// text.
constexpr float kNearAlpha = 0.95f;

// The trip through an integer drops the fraction, which puts glyph corners on whole coordinates.
float Whole(float v) { return static_cast<float>(TruncSaturated(v)); }

// Unpacks 0xRRGGBB: 0xFF8040 gives 255, 128, 64. The top byte of the colour is dropped because
// alpha comes in separately, and every corner gets the same depth, 0.
SpriteVertex Corner(float x, float y, float u, float v, uint32_t colour, uint8_t alpha) {
  return SpriteVertex{u,
                      v,
                      static_cast<uint8_t>(colour >> 16),
                      static_cast<uint8_t>(colour >> 8),
                      static_cast<uint8_t>(colour),
                      alpha,
                      x,
                      y,
                      DepthField(0.0f),
                      0};
}

// Floor division and modulo by a positive divisor.
int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// The result stays within 0..b-1 even for a negative a: for -3 and 8 the floor quotient is -1 and
// the remainder 5.
int32_t FloorMod(int32_t a, int32_t b) { return a - FloorDiv(a, b) * b; }

}  // namespace

// Leaves icon_hook and the three dialog pointers as they were, so the struct must be zeroed
// beforehand: ReleaseDialogFont hands any non-null pointer to MemFree.
int32_t InitTextRenderer(TextRenderer* text, GraphicSystem* graphics, TexSlot small_font, TexSlot tiny_font,
                         TexSlot rune_font, TexSlot button_sheet, Font2* font) {
  text->kind = 0;
  text->font_pitch = 0;
  text->graphics = graphics;
  // A null graphics system leaves a null texture manager, which makes the two sheet drawers return
  // at once.
  text->tex_mgr = graphics != nullptr ? graphics->tex_mgr : nullptr;
  text->small_font = static_cast<int16_t>(small_font);
  text->tiny_font = static_cast<int16_t>(tiny_font);
  text->rune_font = static_cast<int16_t>(rune_font);
  text->button_sheet = static_cast<int16_t>(button_sheet);
  for (int32_t i = 0; i < kPadButtonOrder; ++i) text->pad_button_order[i] = i;
  text->font = font;
  return 1;
}

// ---- one string in one style ---------------------------------------------------

int32_t DrawPlainText(TextRenderer* text, float x, float y, const char* sjis, uint32_t colour, float depth,
                      float alpha, float scale, float xscale, float slant) {
  if (sjis == nullptr || text->font == nullptr) return 0;
  // The scale becomes a cell height in pixels, so 1.5 asks for 24. Position and slant are passed
  // as integers, so offsets smaller than one unit have no effect of their own.
  return Font2DrawSjis(text->font, TruncSaturated(x), TruncSaturated(y), sjis, colour, depth, alpha,
                       scale * kScaleUnit, xscale, TruncSaturated(slant));
}

int32_t DrawShadowText(TextRenderer* text, float x, float y, const char* sjis, uint32_t colour, float depth,
                       float alpha, float scale, float xscale, float slant) {
  if (sjis == nullptr) return 0;
  // The shadow goes first so that the text covers it. It shares the text's alpha, and only the
  // advance of the text is returned.
  DrawPlainText(text, x + 1.0f, y + 1.0f, sjis, kBlack, depth, alpha, scale, xscale, slant);
  return DrawPlainText(text, x, y, sjis, colour, depth, alpha, scale, xscale, slant);
}

int32_t DrawOutlineText(TextRenderer* text, float x, float y, const char* sjis, uint32_t colour, float depth,
                        float alpha, float scale, float xscale, float slant, int32_t white) {
  if (sjis == nullptr) return 0;
  // The outline's offsets are whole pixels of the full-resolution screen:
  // positions of the virtual screen are doubled into it.
  GraphicsHost& host = GetGraphicsHost();
  // The mode found here is put back before returning; without that, later drawing would take its
  // positions in the wrong space.
  const bool was_pixels = host.IsPixelCoordMode();
  host.SetPixelCoordMode(true);
  // A caller already in pixel mode has passed full-resolution values, so nothing is doubled for
  // it. Otherwise x = 100 at scale 1 becomes x = 200 at scale 2, a 32-pixel cell. xscale is a
  // ratio on top of the scale and stays as it is.
  if (!was_pixels) {
    x *= 2.0f;
    y *= 2.0f;
    slant *= 2.0f;
    scale *= 2.0f;
  }
  // With alpha 0.5 this is 0.25, so each far copy is drawn at 0.05 and each near copy at 0.2375,
  // under text at 0.5.
  const float a = alpha * alpha;
  const uint32_t edge = white != 0 ? kWhite : kBlack;
  for (const auto& d : kFarRing)
    DrawPlainText(text, x + d[0], y + d[1], sjis, edge, depth, a * kFarAlpha, scale, xscale, slant);
  for (const auto& d : kNearRing)
    DrawPlainText(text, x + d[0], y + d[1], sjis, edge, depth, a * kNearAlpha, scale, xscale, slant);
  const int32_t advance = DrawPlainText(text, x, y, sjis, colour, depth, alpha, scale, xscale, slant);
  host.SetPixelCoordMode(was_pixels);
  return advance;
}

int32_t MeasureText(TextRenderer* text, const char* sjis, float scale, int32_t* width, int32_t* height, float xscale) {
  // On this early return width and height are not written, so callers that may pass a null text
  // must preset them.
  if (sjis == nullptr || text->font == nullptr) return 0;
  return Font2MeasureSjis(text->font, sjis, scale * kScaleUnit, width, height, nullptr, xscale);
}

int32_t SetTextSize(TextRenderer* text, float size) {
  if (text->font == nullptr) return 0;
  // The font takes whole percent of its base size: 16 gives 100, 24 gives 150 and 0 gives 0.
  return Font2SetSize(text->font, TruncSaturated(size * 0.0625f * 100.0f));
}

int32_t AsciiTextAdvance(const TextRenderer* text, size_t length, float scale, float xscale) {
  if (text->rune_font < 0) return 0;
  // Ten characters at scale 1 and xscale 1 advance 10 x 16 x 0.7 = 112. The last character also
  // counts as 0.7 of a cell, so its cell reaches past the returned advance.
  return TruncSaturated(static_cast<float>(length) * scale * kScaleUnit * xscale * kRuneStep);
}

int32_t DrawAsciiText(TextRenderer* text, int32_t mode, float x, float y, const char* ascii, uint32_t colour,
                      float alpha, float scale, float xscale, float slant) {
  if (ascii == nullptr || text->rune_font < 0 || text->tex_mgr == nullptr) return 0;
  const size_t length = std::strlen(ascii);
  if (length == 0) return 0;
  // The product is formed only for lengths within the limit, so it cannot wrap to a small size; a
  // longer string asks for SIZE_MAX instead. Up to 21 characters, 126 vertices, fit the inline
  // size.
  const ScratchVertices<SpriteVertex, kRuneStackChars * kRuneVertices> vertices(
      length <= kMaxScratchVertexBytes / kRuneVertices ? length * kRuneVertices : SIZE_MAX, kScratchTag);
  SpriteVertex* v = vertices.Data();
  if (v == nullptr) return 0;

  const uint8_t a = AlphaByte(alpha);
  const float cell = scale * kScaleUnit;
  const float width = cell * xscale;
  // Added to the top corners only, which tilts the cell to the right while its foot stays on the
  // pen.
  const float lean = slant * scale * xscale;
  float pen = x;
  for (size_t i = 0; i < length; ++i) {
    // Dropping the high bit keeps the cell within the sheet's first eight rows. "A" is 65, so
    // column 1 and row 4, with its texels starting at (32, 128).
    int32_t c = static_cast<uint8_t>(ascii[i]) & 0x7F;
    if (mode == 2 && c >= 'A' && c <= 'Z') c += 'a' - 'A';
    const float u0 = static_cast<float>(c % 16 * kRuneCell), v0 = static_cast<float>(c / 16 * kRuneCell);
    const float u1 = u0 + kRuneCell, v1 = v0 + kRuneCell;
    // Rounding is applied to each corner and not to the pen, so the error does not build up: steps
    // of 11.2 from 0 land on 0, 11, 22, 33.
    const SpriteVertex top_left = Corner(Whole(pen + lean), Whole(y), u0, v0, colour, a);
    const SpriteVertex top_right = Corner(Whole(pen + lean + width), Whole(y), u1, v0, colour, a);
    const SpriteVertex bottom_left = Corner(Whole(pen), Whole(y + cell), u0, v1, colour, a);
    const SpriteVertex bottom_right = Corner(Whole(pen + width), Whole(y + cell), u1, v1, colour, a);
    SpriteVertex* out = v + i * kRuneVertices;
    out[0] = top_left;
    out[1] = top_right;
    out[2] = bottom_left;
    out[3] = top_right;
    out[4] = bottom_right;
    out[5] = bottom_left;
    pen += width * kRuneStep;
  }
  // The count is in triangles, two per character, not in vertices.
  text->tex_mgr->DrawPrimitives(text->rune_font, v, static_cast<int32_t>(std::min<size_t>(length * 2, INT32_MAX)),
                                0, kPrimTriangleList);
  return AsciiTextAdvance(text, length, scale, xscale);
}

void DrawTinyText(TextRenderer* text, int32_t x, int32_t y, const char* ascii, uint32_t colour, float alpha) {
  if (ascii == nullptr || text->tiny_font < 0 || text->tex_mgr == nullptr) return;
  const size_t length = std::strlen(ascii);
  if (length == 0) return;
  const ScratchVertices<SpriteVertex, kTinyStackChars * 2> vertices(
      length <= kMaxScratchVertexBytes / 2 ? length * 2 : SIZE_MAX, kScratchTag);
  SpriteVertex* v = vertices.Data();
  if (v == nullptr) return;

  const uint8_t a = AlphaByte(alpha);
  const float top = static_cast<float>(y);
  float pen = static_cast<float>(x);
  for (size_t i = 0; i < length; ++i) {
    // Codes 32..111 fill eight columns; the rest, from "p" on, two more.
    const int32_t d = static_cast<int8_t>(ascii[i]) - 32;
    // The byte is read as signed, so control codes and bytes from 128 up give a negative d. Floor
    // arithmetic still keeps the column in 0..7 while the row goes negative. "A" gives d = 33, so
    // column 1, row 4.
    int32_t column = FloorMod(d, 8), row = FloorDiv(d, 8);
    // "p" is d = 80 and takes column 8, row 0; "q" takes column 9 of that row, and "r" starts row
    // 1 at column 8.
    if (d >= 80) {
      column = 8 + (d - 80) % 2;
      row = (d - 80) / 2;
    }
    const float u = static_cast<float>(column * kTinyCell), t = static_cast<float>(row * kTinyCell);
    // A rectangle needs just its top left and bottom right corners, hence two vertices per
    // character and a count equal to the length.
    v[2 * i] = Corner(pen, top, u, t, colour, a);
    v[2 * i + 1] = Corner(pen + kTinyCell, top + kTinyCell, u + kTinyCell, t + kTinyCell, colour, a);
    pen += kTinyStep;
  }
  text->tex_mgr->DrawPrimitives(text->tiny_font, v, static_cast<int32_t>(std::min<size_t>(length, INT32_MAX)), 0,
                                kPrimRectangles);
}

// ---- the built-in font ---------------------------------------------------------

int32_t DrawDialogText(TextRenderer*, float, float, const char*, uint32_t, float, float, float, float, float) {
  return 0;
}

int32_t MeasureDialogText(TextRenderer*, const char*, float, int32_t* width, int32_t* height, float) {
  if (width != nullptr) *width = 0;
  if (height != nullptr) *height = 0;
  return 0;
}

int32_t ReleaseDialogFont(TextRenderer* text) {
  // Walks the addresses of the fields rather than their values, so each one can be nulled after
  // freeing and a second call finds nothing to free.
  for (uint8_t** table : {&text->dialog_glyphs, &text->dialog_bitmaps, &text->dialog_line}) {
    if (*table != nullptr) MemFree(*table);
    *table = nullptr;
  }
  return 1;
}
