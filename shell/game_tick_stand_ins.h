// Services of the game scene that its tick calls and whose own work comes
// later: the object update passes, the timed sound emitters, the game speed
// and screen shake, the big map's scroll, the battle number popups, the
// explored-area image, the map transition, game over and the quit menu, and
// the screen capture's arming. Each has a least body that notes its call
// (shell/stand_in_calls.h).
#pragma once

#include <cstdint>

class CGame;
class GameMain;
struct Mat44;

// The pass before the update: every object's frame flags cleared.
void PreUpdatePass();
int32_t ApplyPendingPushes();
int32_t UpdatePassA(int32_t lastTick, int32_t flag);
int32_t UpdatePassB();
void UpdateSoundEmitters();
void StepGameSpeed();
void StepScreenShake();
void ScrollBigMap(float dx, float dy, float dz, float dw);
void UpdateTimedMarkers(int32_t passes, const Mat44* view, const Mat44* projection);
// The map-transition state machine (work flag 406); 1 when this tick queued
// the map change through an exit area.
int32_t MapTransitionStep(CGame& game, GameMain& scene);
void GameOverStep(CGame& game, GameMain& scene);
void QuitMenuStep(CGame& game, GameMain& scene);
void ArmScreenCapture(uint8_t on);
// The puzzle unit's second object (the picture layer) each tick.
void PuzzleLayerStep(CGame* game);
