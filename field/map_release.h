// Releasing the current map of the game scene when the scene returns to the
// title or the game shuts down in play (its windows, pictures, threads,
// effect files, model, objects but the party, arrangement and tables), and the map's effect files and monster effect sets that a map load
// releases too.
#pragma once

class GameMain;

void ReleaseMap(GameMain* scene);
// The map's eight effect files released and their names cleared, the other
// effect textures kept.
void ReleaseMapEffectFiles(GameMain& scene);
// The monster kinds' effect sets released; none listed afterwards.
void ReleaseMonsterEffectSets(GameMain& scene);
