// The HUD's quads for the frame, built once on the frame's last tick.
#pragma once

class GameMain;

// Builds the frame's HUD quads from the scene's state. Comes with the HUD's
// draw work; until then it does nothing.
void BuildHudQuads(GameMain* scene);
