// The field's per-tick services that the game scene's tick calls: a least
// body of the map screen's tick, noting its call, and the field objects'
// own step.
#include "field/map_services.h"

#include "field/group_obj.h"
#include "shell/stand_in_calls.h"

uint32_t TriggerLatch[2] = {};

int32_t MapScreenCalc(void*, int32_t lastTick) {
  NoteStandInCall("MapScreenCalc", static_cast<float>(lastTick));
  return 0;
}

void FieldObjectsStep(GameMain*, float timeScale) { GroupObjUpdate(timeScale); }
