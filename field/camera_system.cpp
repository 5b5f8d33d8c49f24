#include "field/camera_system.h"

#include "actor/char_mgr.h"
#include "shell/game.h"

void CameraSystem::Init(GameMain* scene) {
  owner = scene;
  for (Mat44& block : blocks) block.SetIdentity();
  lookAt = Vec4{};
  underWater = 0;
  scales[0] = scales[1] = 1.0f;
  followPoint = nullptr;
  followChar = nullptr;
}

Vec4* CameraSystem::Project(Vec4* out, const Vec4* point) const {
  Vec3Transform(*out, *point, blocks[kCameraViewProjection]);
  if (out->w > 0.001f && out->w != 1.0f) {
    const float w = out->w;
    out->x /= w;
    out->y /= w;
    out->z /= w;
    out->w = 1.0f;
  }
  return out;
}

void CameraSystem::SetFollowPoint(const Vec4* point, CCharMgr* character) {
  followPoint = point;
  followChar = character;
}

void CameraSystem::ResetObserver(int32_t /*keep*/) {
  CGame* game = GetGame();
  CCharMgr* leader = game != nullptr ? game->controlledChar : nullptr;
  if (leader == nullptr) return;
  leader->motion.grounded = 1;
  leader->UpdateGroundPoint(1);
  leader->UpdateCameraFraming(1);
  if (mode != 5) SetFollowPoint(leader->GetPos(), leader);
}
