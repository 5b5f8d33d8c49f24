#include "field/camera_system.h"

void CameraSystem::Init(GameMain* scene) {
  owner = scene;
  for (Mat44& block : blocks) block.SetIdentity();
}
