// Releasing the current map of the game scene: its effects, windows,
// textures, arrangement and models. So far the call the game object makes
// when it shuts down in play; the map itself comes with map loading.
#pragma once

class GameMain;

void ReleaseMap(GameMain* scene);
