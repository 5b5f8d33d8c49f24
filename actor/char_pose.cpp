// The pose update: world matrix, animation at a rate that falls with the
// distance from the camera, the shadow and node matrices, the bounding-box
// corners and the light flicker.
#include <cmath>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "model/model_node.h"
#include "model/model_update.h"
#include "shell/game.h"
#include "shell/game_main.h"

namespace {

constexpr float kNearLimit = 102.0f;
constexpr float kFarLimit = 150.0f;

void StoreWorld(CharMotion& m, const Mat44& w) {
  std::memcpy(&m.worldRows[0], w.m, sizeof(Vec4) * 3);
  std::memcpy(&m.position, w.m + 12, sizeof(Vec4));
}

}  // namespace

int CCharMgr::UpdatePose(int32_t force) {
  SpinLock();
  CCharMgr* subject = motion.parent != nullptr && motion.parentNode != nullptr ? motion.parent : this;
  const CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  const bool field = (kind & 0x78u) != 0;

  int32_t rate = 1;
  bool reachable = true;
  if ((subject->motion.stateBits & 0x400u) != 0 || subject->kind == 1) {
    rate = 1;
  } else if (field) {
    if (force != 0 || (objFlags.objectFlags & 0x9u) != 0x9u) {
      objFlags.objectFlags |= 0x1u;
      if ((objFlags.objectFlags & 0x4u) != 0) objFlags.objectFlags |= 0x8u;
      motion.activityLevel = 10.0f;
    }
  } else if (subject->motion.inactive != 0) {
    reachable = false;
  } else {
    const Vec4 at = scene != nullptr ? scene->camera.lookAt : Vec4{};
    const float d = std::fabs(subject->motion.position.x - at.x) + std::fabs(subject->motion.position.y - at.y);
    rate = d < kNearLimit ? 1 : d >= kFarLimit ? 4 : 2;
  }

  if (!reachable || motion.model == nullptr) {
    int result = 0;
    if (field && motion.model != nullptr) {
      if (motion.model->m_local.m[12] == motion.position.x)
        motion.drawn = 1;
      else
        motion.activityLevel = 0.0f;
      result = 1;
    }
    SpinUnlock();
    return result;
  }

  // Scale, then the turn about z, then the move to the position.
  Mat44 world;
  if (motion.parent != nullptr && motion.parentNode != nullptr) {
    world = motion.parentNode->m_world;
  } else {
    const float yaw = motion.pendingYawFlag != 0 ? motion.pendingYaw : motion.yaw;
    MatRotationZ(world, yaw);
    if (kind == 1) {
      if (auto* player = dynamic_cast<CPlayer*>(this)) {
        QuatSlerp(player->drawnTilt, player->drawnTilt, player->slideTilt, 0.5f);
        Mat44 tilt;
        QuatToMat(tilt, player->drawnTilt);
        world.Mul(world, tilt);
      }
    } else if (motion.modelScaleH != 1.0f || motion.modelScaleV != 1.0f) {
      world.ScaleRows4(motion.modelScaleH, motion.modelScaleH, motion.modelScaleV);
    }
    world.m[12] = motion.position.x;
    world.m[13] = motion.position.y;
    world.m[14] = motion.position.z;
    world.m[15] = 1.0f;
  }
  StoreWorld(motion, world);

  // Distant characters take turns: the arrangement id picks their frame.
  const uint32_t frame = game != nullptr ? game->frameCounter : 0;
  const auto mask = static_cast<uint32_t>(rate - 1);
  if (rate > 1 && (static_cast<uint32_t>(arrangeId) & mask) != (frame & mask)) {
    motion.drawn = 2;
  } else {
    const Mat44* view = scene != nullptr ? &scene->camera.blocks[1] : nullptr;
    UpdateModel(motion.model, &world, view, nullptr, layers[0].animTime, nullptr, 0);
    motion.drawn = 1;
    motion.worldCopy = world;
    const float s = 2.0f * motion.shadowSize;
    MatScaling(xform.shadowScale, s, s, s);
    xform.upperBodyScale = xform.shadowScale;
    const ModelNode* at = xform.piyoNode != nullptr ? xform.piyoNode : xform.headNode;
    xform.nodeMatrix = at != nullptr ? at->m_world : world;
    Vec4 upper = motion.position;
    if (xform.upperBodyNode != nullptr) xform.upperBodyNode->m_world.GetTranslation(upper);
    xform.upperBodyScale.SetTranslation(upper);
    xform.shadowScale.SetTranslation(motion.position);
  }

  if (typeCode != 279 && motion.boundsSource != nullptr) {
    const ModelNode* b = motion.boundsSource;
    for (int32_t i = 0; i < 8; ++i) {
      const Vec4 p{i < 4 ? b->m_bbox[0].x : b->m_bbox[1].x, (i & 1) != 0 ? b->m_bbox[0].y : b->m_bbox[1].y,
                   (i & 2) != 0 ? b->m_bbox[0].z : b->m_bbox[1].z, 1.0f};
      Vec3Transform(corners[i], p, b->m_world);
    }
  }
  RunLightFlicker();
  SpinUnlock();
  return 1;
}
