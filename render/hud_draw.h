// The in-game HUD, drawn once a frame while the scene's HUD-ready word is
// set: the gauges over characters in the virtual screen, the HUD proper in
// the 960 x 540 layout (the per-tick quad lists, the lower-right plates and
// the minimap panel), then the cinema bars, fast-forward arrows and the
// countdown back in the virtual screen.
#pragma once

#include <cstdint>

class CGame;
class GameMain;

// The integer is not read. 1.
int32_t DrawHud(CGame* game, int32_t unused, GameMain* scene);

// The countdown's text for a battle timer in ticks: "mm:ss:fff" with the
// minutes capped at 99 and the ticks of the second as thirty-thirds.
void FormatCountdown(char (&out)[16], int32_t ticks);
// Where the zoom slider's knob stands for the camera zoom: -0.2 to 0.2 over
// 368..592, 0.2 to 0.3 over the red part to 672.
int32_t ZoomKnobX(float zoom);
// The target panel squeezes a name wider than 152 units into 152.
float TargetNameWidthFactor(int32_t width);
