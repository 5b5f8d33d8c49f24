#include "render/model_bounds.h"

#include "shell/stand_in_calls.h"

void InflateModelBounds(ModelNode* /*model*/) { NoteStandInCall("InflateModelBounds"); }
