#include "field/camera_system.h"

void CameraSystem::Init(GameMain* scene) {
  owner = scene;
  for (Mat44& block : blocks) block.SetIdentity();
  lookAt = Vec4{};
  underWater = 0;
  scales[0] = scales[1] = 1.0f;
  followPoint = nullptr;
  followChar = nullptr;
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

void CameraSystem::SetPreset(int32_t mode, float a, float b, float presetDistance, float c, float d, float e,
                             float f) {
  presetMode = mode;
  const float values[7] = {a, b, presetDistance, c, d, e, f};
  for (int32_t i = 0; i < 7; ++i) preset[i] = values[i];
}

void CameraSystem::ResetObserver(int32_t) { ++observerResets; }
