// Input icons: which key, mouse button or pad button performs something,
// drawn as one cell of the button glyph sheet ("system/button.itp", 16 x 16
// cells) or, for keys and mouse buttons without a glyph, as their name in
// small shadowed text. The settings' pad type picks the glyphs: 0, 1 and 3
// (and above) the three pad glyph styles, 2 the keyboard and mouse.
//
// The drawers are operations of the game object: they draw with its texture
// manager, and the name texts with the global text renderer. Common
// arguments: (x, y) the top-left corner in the current 2D space, alpha 0..1,
// scale (an icon is 16 x scale units square), colour a packed 0xAARRGGBB
// tint, flags the colour added by the sprite draw.
#pragma once

#include <cstdint>

class CGame;

// A cell's texture rectangle (fractions of the sheet), written only when the
// code has a glyph. Keys by their key code (1..211 looked up), pad buttons
// by index 0..59 per glyph style; style 2 follows the aliases of the pseudo
// buttons 48..59.
bool KeyGlyphCell(int32_t key_code, float* u_left, float* u_right, float* v_top, float* v_bottom);
bool PadGlyphCell0(int32_t button, float* u_left, float* u_right, float* v_top, float* v_bottom);
bool PadGlyphCell1(int32_t button, float* u_left, float* u_right, float* v_top, float* v_bottom);
bool PadGlyphCell2(int32_t button, float* u_left, float* u_right, float* v_top, float* v_bottom);

// Binding slot 0 of the action on device 0: keyboard and mouse bindings for
// pad type 2, else the pad's.
void DrawActionIcon(CGame& game, const char* action, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                    uint32_t flags);
// The slot's pad button (use_pad) or key or mouse button; non-zero when
// something was drawn. Pad buttons have no text in place of a glyph.
int32_t DrawBindingIcon(CGame& game, int32_t use_pad, int32_t slot, const char* action, int32_t x, int32_t y,
                        float alpha, float scale, uint32_t colour, uint32_t flags);
// Kinds 0, 1 and 2: fixed cells; kind 3: the pad button that pseudo button
// 57 stands for, drawn for pad types 0, 1 and 3 only.
void DrawPadIcon(CGame& game, int32_t kind, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                 uint32_t flags);
// The button's glyph in the pad type's style (style 2 for type 2 too);
// false, and nothing drawn, without one.
bool DrawPadButtonIcon(CGame& game, int32_t button, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                       uint32_t flags);
// The key's glyph, or its name two units lower at 14 / 16 of the icon's
// height and 0.75 of the width. True.
bool DrawKeyIcon(CGame& game, int32_t key_code, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                 uint32_t flags);
// Buttons 3, 4 and 5 as glyphs; the wheel's two pseudo buttons and every
// other button as text, as DrawKeyIcon. True.
bool DrawMouseIcon(CGame& game, int32_t button, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                   uint32_t flags);

