// Where an icon sits on the field's icon sheets: the 16 x 16 grid of the item
// sheets and the 10-column grid of 48-texel cells of the skill sheet.
#pragma once

#include <cstdint>

// Fractions of the sheet: u = (index & 15) / 16, v = (index >> 4) / 16 (the
// shift keeps the sign).
void GetIconUV16(int32_t index, float* u, float* v);
// Texels: u = (index mod 10) x 48, v = (index / 10) x 48.
void GetIconGridPos10(int32_t index, float* u, float* v);
