// Icons of the HUD sheets and items, drawn in 2D. So far the two the text
// renderer's inline icons reach; the sheets and their drawing come with the
// HUD.
#pragma once

#include <cstdint>

void DrawSheetIcon(int32_t icon, int32_t x, int32_t y, float alpha, float scale, uint32_t colour, uint32_t add);
void DrawItemIcon(int32_t icon, int32_t x, int32_t y, float alpha, float scale, uint32_t colour, uint32_t add);
