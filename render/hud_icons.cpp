#include "render/hud_icons.h"

void DrawSheetIcon(int32_t, int32_t, int32_t, float, float, uint32_t, uint32_t) {}
void DrawItemIcon(int32_t, int32_t, int32_t, float, float, uint32_t, uint32_t) {}
