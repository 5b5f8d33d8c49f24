// The minimap panel of the HUD: a round map in the upper right with its ring
// and day clock, or the full map over the virtual screen with its height
// gauge; it fades in and out with the HUD and whatever hides it.
#pragma once

#include <cstdint>

class CGame;

// Draws the panel of the game scene; 1 when drawn, 0 when hidden (the fade
// still runs). The round modes expect the 960-wide layout pushed.
int32_t DrawMinimapPanel(CGame& game);
