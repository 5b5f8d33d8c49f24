// A camera set to its defaults whose matrices are the identity and whose
// look-at point and eye are the origin: the screen box is the world's box
// and the activity ranges centre on the origin. (The defaults' own update
// looks at the far-away default target until a map places the camera.)
#pragma once

#include "field/camera_system.h"
#include "game/scene/game_main.h"

inline void InitCameraAtOrigin(GameMain& main) {
  CameraSystem& cam = main.camera;
  cam.Init(&main);
  for (Mat44& block : cam.blocks) block.SetIdentity();
  cam.eye = cam.publishedEye = cam.lookAt = cam.acceptedLookAt = Vec4{};
}
