// Least bodies of the field's per-tick services that the game scene's tick
// calls; the map screen and the field objects' own step come with the
// field's work. Each notes its call.
#include "field/map_services.h"
#include "shell/stand_in_calls.h"

uint32_t TriggerLatch[2] = {};

int32_t MapScreenCalc(void*, int32_t lastTick) {
  NoteStandInCall("MapScreenCalc", static_cast<float>(lastTick));
  return 0;
}

void FieldObjectsStep(GameMain*, float timeScale) { NoteStandInCall("FieldObjectsStep", timeScale); }
