// Least bodies of the game scene's services that the tick calls before their
// own work lands. Each notes its call for the scene's tests.
#include "shell/game_tick_stand_ins.h"

#include "shell/field_overlay.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/stand_in_calls.h"

void UpdateSoundEmitters() { NoteStandInCall("UpdateSoundEmitters"); }
void StepGameSpeed() { NoteStandInCall("StepGameSpeed"); }
void StepScreenShake() { NoteStandInCall("StepScreenShake"); }

void ScrollBigMap(float dx, float dy, float dz, float dw) { NoteStandInCall("ScrollBigMap", dx, dy, dz, dw); }

int32_t MapTransitionStep(CGame&, GameMain&) {
  NoteStandInCall("MapTransitionStep");
  return 0;
}

void GameOverStep(CGame&, GameMain&) { NoteStandInCall("GameOverStep"); }
void QuitMenuStep(CGame&, GameMain&) { NoteStandInCall("QuitMenuStep"); }
void PuzzleLayerStep(CGame*) { NoteStandInCall("PuzzleLayerStep"); }
void ArmScreenCapture(uint8_t on) { NoteStandInCall("ArmScreenCapture", static_cast<float>(on)); }

void FieldOverlay::StepScrollOverlay(float timeScale) { NoteStandInCall("StepScrollOverlay", timeScale); }

void GameMain::GameFieldStep(int32_t running) { NoteStandInCall("GameFieldStep", static_cast<float>(running)); }
void GameMain::StepSceneTint() { NoteStandInCall("StepSceneTint"); }
