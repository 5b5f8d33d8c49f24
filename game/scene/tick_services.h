// Services of the game scene that its tick calls, declared here for the
// tick: the timed sound emitters, the game speed and screen shake, the map
// transition, game over, the quit menu and the big map's scroll (each built
// in its own file), and two that are named but never described and so do
// nothing: the puzzle's picture layer and the screen capture's arming.
#pragma once

#include <cstdint>

class CGame;
class GameMain;
struct Mat44;

void UpdateSoundEmitters();
void StepGameSpeed();
void StepScreenShake();
// Moves the camera's look-at point on the big-map view by (dx, dy) within
// the view limits (GameMain::bigMapBounds) and stopped by the "@MC_" walls,
// and zooms its height by dz steps within the map's zoom limits.
void ScrollBigMap(float dx, float dy, float dz, float dw);
// The map-transition state machine (work flag 406); 1 when this tick queued
// the map change through an exit area.
int32_t MapTransitionStep(CGame& game, GameMain& scene);
void GameOverStep(CGame& game, GameMain& scene);
void QuitMenuStep(CGame& game, GameMain& scene);
void ArmScreenCapture(uint8_t on);
// The puzzle unit's second object (the picture layer) each tick.
void PuzzleLayerStep(CGame* game);
