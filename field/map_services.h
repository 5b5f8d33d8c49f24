// Field services the game scene calls around play: the map screen and the
// group objects. Least bodies until the field's own work brings them.
#pragma once

#include <cstdint>

class CGame;
class GameMain;

// Closes the map screen (window kind 1) and releases its textures: the
// scene's window is cleared.
void CloseMapScreen(GameMain* scene);
// Re-classifies the nodes of the group objects' models after the shadow
// option changed. Nothing to do without group objects.
void GroupObjClassifyNodes(GameMain* scene);

// The map screen's tick (window kind 1); non-zero closes it.
int32_t MapScreenCalc(void* screen, int32_t lastTick);
// The placed field objects' own step, by the time scale.
void FieldObjectsStep(GameMain* scene, float timeScale);
// Set by an item pick-up (bit 0x1 of the first word): trigger volumes do not
// fire. Cleared whenever a window or the big-map view owns the input.
extern uint32_t TriggerLatch[2];

// Sets the game's model draw mode word (3 while a menu draws a model of its
// own); returns the mode it replaces.
int32_t SetGameDrawMode(CGame* game, int32_t mode);
