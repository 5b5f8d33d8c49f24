// Least body until the map screen is built: it notes its call.
#include "field/map_screen_draw.h"

#include "shell/stand_in_calls.h"

void MapScreenDraw() { NoteStandInCall("MapScreenDraw"); }
