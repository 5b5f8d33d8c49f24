// The field's per-tick services that the game scene's tick calls: the field
// objects' own step.
#include "field/map_services.h"

#include "field/group_obj.h"

uint32_t TriggerLatch[2] = {};

void FieldObjectsStep(GameMain*, float timeScale) { GroupObjUpdate(timeScale); }
