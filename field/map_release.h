// Releasing the current map of the game scene when the scene returns to the
// title or the game shuts down in play (its windows, pictures, threads,
// effect files, model, objects but the party, arrangement and tables), and the map's effect files and monster effect sets that a map load
// releases too.
#pragma once

#include <cstdint>

class GameMain;
class CGLOBAL;

void ReleaseMap(GameMain* scene);

// Hands the texture to the deferred-release queue (draws recorded this frame
// may still use it) and marks the slot empty.
void ReleaseTextureLater(CGLOBAL* global, int32_t& slot);
// The map's eight effect files released and their names cleared, the other
// effect textures kept.
void ReleaseMapEffectFiles(GameMain& scene);
// The party characters' effect sets released; none listed afterwards.
void ReleaseCharEffectSets(GameMain& scene);
// The monster kinds' effect sets released; none listed afterwards.
void ReleaseMonsterEffectSets(GameMain& scene);
// What a map shows and points at goes, for a load and a release alike:
// balloons, orbs, ripples, effect and sound emitters, bounce texts, the
// action prompts, the selected target and the focus object, the enemy gauges, the event still, the
// event's movies, the event picture, minimap icons, markers, hour zones and every window.
void ClearMapDisplays(GameMain& scene);
// Texture loads still pending are finished before their textures are
// released. The wait ends when none is pending or a pass finishes none, so
// a file that never arrives cannot hold it.
void WaitForTextureLoads(GameMain& scene);
// The event under way, those queued and the script threads stop.
void StopMapEvents(GameMain& scene);
// The camera a map starts with: the entry preset, distance factors 1.0.
void ResetMapCamera(GameMain& scene);
