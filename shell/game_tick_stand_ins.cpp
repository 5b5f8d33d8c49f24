// Least bodies of the game scene's services that the tick calls before their
// own work lands. Each notes its call for the scene's tests.
#include "shell/game_tick_stand_ins.h"

#include "actor/arrange_base.h"
#include "shell/field_overlay.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/stand_in_calls.h"

void PreUpdatePass() {
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    if (CArrangeBase* object = GetArrangeObject(i); object != nullptr) object->ClearFrameFlags();
  }
}

int32_t ApplyPendingPushes() {
  NoteStandInCall("ApplyPendingPushes");
  return 1;
}

int32_t UpdatePassA(int32_t lastTick, int32_t flag) {
  NoteStandInCall("UpdatePassA", static_cast<float>(lastTick), static_cast<float>(flag));
  return 1;
}

int32_t UpdatePassB() {
  NoteStandInCall("UpdatePassB");
  return 1;
}

void UpdateSoundEmitters() { NoteStandInCall("UpdateSoundEmitters"); }
void StepGameSpeed() { NoteStandInCall("StepGameSpeed"); }
void StepScreenShake() { NoteStandInCall("StepScreenShake"); }

void ScrollBigMap(float dx, float dy, float dz, float dw) { NoteStandInCall("ScrollBigMap", dx, dy, dz, dw); }

void UpdateTimedMarkers(int32_t passes, const Mat44*, const Mat44*) {
  NoteStandInCall("UpdateTimedMarkers", static_cast<float>(passes));
}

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
void GameMain::MakeSaveTemp(int32_t mode) { NoteStandInCall("MakeSaveTemp", static_cast<float>(mode)); }
