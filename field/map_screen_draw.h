// The map screen's draw, opened as the game scene's window of kind 1.
#pragma once

void MapScreenDraw();
