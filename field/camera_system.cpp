#include "field/camera_system.h"

#include <cmath>
#include <cstring>

#include "core/sys/byte_order.h"

#include "actor/char_mgr.h"
#include "render/sprite_math.h"
#include "shell/game.h"
#include "shell/stand_in_calls.h"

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
  specialParams = SpecialCameraBlock{};
  defaultNear = 0.9f;
  defaultFar = 600.0f;
  preset_ = Preset{};
}

void CameraSystem::SetSpecialMode(int32_t mode, int32_t keep, int32_t clear) {
  NoteStandInCall("CameraSystem::SetSpecialMode", static_cast<float>(mode), static_cast<float>(keep),
                  static_cast<float>(clear));
  if (mode < 1 || mode > 3) return;
  specialMode = mode;
}

void CameraSystem::SetSpecialParam(const SpecialCameraBlock* block) {
  if (block == nullptr) return;
  NoteStandInCall("CameraSystem::SetSpecialParam", block->p[0].f, block->p[1].f, static_cast<float>(block->p[8].i));
  specialParams = *block;
}

void CameraSystem::SetShadowBound(float start, float end) {
  shadowStart = start;
  shadowEnd = end;
  shadowScale = std::sqrt(end / 200.0f);
}

void CameraSystem::ClearSpecialMode() {
  NoteStandInCall("CameraSystem::ClearSpecialMode");
  specialMode = 0;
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
  ++observerResets;
  CGame* game = GetGame();
  CCharMgr* leader = game != nullptr ? game->controlledChar : nullptr;
  if (leader == nullptr) return;
  leader->motion.grounded = 1;
  leader->UpdateGroundPoint(1);
  leader->UpdateCameraFraming(1);
  if (mode != 5) SetFollowPoint(leader->GetPos(), leader);
}

// The up vector (0, 1, 0) keeps north at the top of a view looking
// straight down; the main view's (0, 0, 1) would leave it without a side
// direction.
void CameraSystem::RefreshTopDownView() {
  const CGame* game = GetGame();
  const bool bigMap = game != nullptr && game->flags.GetFlag(kBigMapFlag) != 0;
  MakePerspective(&blocks[kCameraTopDownProjection], 0.01745f, bigMap ? 1.76471f : 1.0f, 30.0f,
                  bigMap ? 15000.0f : 13000.0f);
  const Vec4 eyeAbove{lookAt.x, lookAt.y, lookAt.z + (bigMap ? 10309.1f : 6872.7f), 1.0f};
  MatLookAt(blocks[kCameraTopDownView], eyeAbove, lookAt, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, 0.0f);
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

namespace {

constexpr uint32_t kSaveRecordBytes = 200;
constexpr float kDefaultFov = 0.69813f;
constexpr float kDefaultNear = 0.9f;
constexpr float kDefaultFar = 600.0f;

}  // namespace

void CameraSystem::StoreSave(uint8_t* out) const {
  std::memset(out, 0, kSaveRecordBytes);
  StoreLeFloat(out, lookAt.x);
  StoreLeFloat(out + 4, lookAt.y);
  StoreLeFloat(out + 8, lookAt.z);
  StoreLeFloat(out + 12, lookAt.w);
  StoreLe32(out + 32, mode);
  StoreLeFloat(out + 36, distance);
  StoreLeFloat(out + 40, yaw);
  StoreLeFloat(out + 44, pitch);
  StoreLeFloat(out + 48, kDefaultFov);
  StoreLeFloat(out + 52, kDefaultNear);
  StoreLeFloat(out + 56, kDefaultFar);
  StoreLeFloat(out + 60, distanceFactor);
  StoreLe32(out + 68, 0xFFFFFFFFu);  // no forced type
}

void CameraSystem::StartMap(const uint8_t* record) {
  lookAt = {LoadLeFloat(record), LoadLeFloat(record + 4), LoadLeFloat(record + 8), LoadLeFloat(record + 12)};
  mode = static_cast<uint8_t>(LoadLe32(record + 32));
  distance = LoadLeFloat(record + 36);
  yaw = LoadLeFloat(record + 40);
  pitch = LoadLeFloat(record + 44);
  distanceFactor = LoadLeFloat(record + 60);
}

int32_t CameraSystem::HoldInputDir(float*, float*) {
  NoteStandInCall("HoldInputDir");
  return 0;
}
