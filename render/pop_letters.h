// The letter sheet's words: status words drawn letter by letter, each
// letter with its own lift, size and alpha; and the five-column grid of
// the small-face and icon sheets.
#pragma once

#include <cstdint>

class GameMain;

// Draws an ASCII word from the letter sheet ("system/ascii2l.itp", 21
// columns of 24 x 24 cells), its top left at (x, y): letter i is moved by
// its x offset (none without the array) and y offset, enlarged about its
// centre by its size change (in units of the scale: -scale draws nothing)
// and drawn with its alpha byte and the colour. Nothing for an empty text
// or without a global object.
void DrawPopLetters(GameMain* scene, int32_t x, int32_t y, float scale, uint32_t colour, const char* text,
                    const int32_t* xOffsets, const int32_t* yOffsets, const float* sizeChanges,
                    const uint8_t* alphas);

// The top left texel of cell `index` of a five-column sheet of 48 x 64
// cells: u = (index mod 5) x 48, v = (index / 5) x 64.
void GetIconGridPos5(int32_t index, float* u, float* v);
