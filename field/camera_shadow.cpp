// The camera's culling frustum and the shadow cascades' views, in their
// least form until the camera computes its cascades: the frustum choice is
// kept and noted, and a cascade's matrices are copied into the alternate
// view.
#include "field/camera_system.h"
#include "shell/game_main.h"
#include "shell/stand_in_calls.h"

void CameraSystem::SetCullFrustum(int32_t kind, int32_t index) {
  cullKind = kind;
  cullIndex = index;
  NoteStandInCall("SetCullFrustum", static_cast<float>(kind), static_cast<float>(index));
}

void CameraSystem::SelectShadowView(int32_t cascade) {
  if (owner == nullptr || cascade < 0 || cascade > 3) return;
  CameraSystem& alt = owner->altCamera;
  alt.blocks[1] = cascadeViews[cascade];
  alt.blocks[0] = cascadeCameras[cascade];
  alt.blocks[2] = shadowMatrices[cascade];
  NoteStandInCall("SelectShadowView", static_cast<float>(cascade));
}
