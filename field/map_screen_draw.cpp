// Least body until the map screen is built: it notes its call.
#include "field/map_screen_draw.h"

#include "field/camera_system.h"
#include "shell/stand_in_calls.h"

void MapScreenDraw() { NoteStandInCall("MapScreenDraw"); }

// Least body until the camera culls: the frustum kind and index are kept
// and noted.
void CameraSystem::SetCullFrustum(int32_t kind, int32_t index) {
  cullKind = kind;
  cullIndex = index;
  NoteStandInCall("SetCullFrustum", static_cast<float>(kind), static_cast<float>(index));
}
