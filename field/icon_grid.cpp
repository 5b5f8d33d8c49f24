/*
 * Splits an icon index into column and row: 35 gives 0.1875, 0.125 or texels 240, 144.
 */
#include "field/icon_grid.h"

void GetIconUV16(int32_t index, float* u, float* v) {
  *u = static_cast<float>(index & 15) * 0.0625f;
  *v = static_cast<float>(index >> 4) * 0.0625f;
}

void GetIconGridPos10(int32_t index, float* u, float* v) {
  *u = static_cast<float>(index % 10 * 48);
  *v = static_cast<float>(index / 10) * 48.0f;
}
