#include "field/camera_system.h"

#include <cmath>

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
  distanceFactor = targetDistanceFactor = 1.0f;
  zoom = pitchOffset = distanceOffset = 0.0f;
  fov = 0.69813f;
  fovScale = 1.0f;
  fovOffset = 0.0f;
  specialMode = 0;
  preset_ = Preset{};
}

void CameraSystem::SetPreset(int32_t mode, float distance, float yaw_, float pitch_, float fifth, int32_t frames,
                             ModelNode* cameraNode, ModelNode* targetNode) {
  preset_ = Preset{mode, distance, yaw_, pitch_, fifth, frames, cameraNode, targetNode};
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

void CameraSystem::SetZoom(float value) {
  if (std::fabs(value - zoom) >= 0.0001f) zoom = value;
}

Mat44* CameraSystem::BuildViewMatrix(Mat44* out, const Vec4* point, float factor) const {
  // The eye stands behind the point along the camera's yaw, raised by its
  // pitch; a smaller factor moves it further out.
  const float reach = factor > 0.0001f ? distance / factor : distance;
  const float flat = std::cos(pitch) * reach;
  const Vec4 eyeAt{point->x + std::sin(yaw) * flat, point->y - std::cos(yaw) * flat, point->z + std::sin(pitch) * reach,
                   1.0f};
  MatLookAt(*out, eyeAt, *point, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0.0f);
  return out;
}
