// The passes of the 3D draw that render/ owns: the shadow map, the map
// models, the HDR pass, the zap pass and the screen warp, with the 2D
// panels the game scene's 2D pass draws.
#pragma once

#include <cstdint>

// The four shadow cascades into "rtshadow".
void DrawShadowMapPass();
// The current map record's models; layer -1 and 0 alike. 1.
int32_t DrawMapModels(int32_t layer);
// Measures, adapts and tones the scene into "rt_3d_1".
void DrawHdrPass();
// Draws the source through the zap shaders into the bound target while a
// zap effect runs: 1; 0 when none runs (nothing drawn).
int32_t DrawZapPass(int32_t sourceSlot);
// The scene picture through a warped grid of columns x rows.
void DrawScreenWarp(int32_t kind, int32_t columns, int32_t rows, float a0, float a1, float a2, float a3,
                    float phaseRate);
// The button prompt of the attack-mash gauge at (x, y), tinted.
void DrawButtonPrompt(float x, float y, float scale, float size, uint32_t tint);
