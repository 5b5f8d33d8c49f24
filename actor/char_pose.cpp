// The pose update: world matrix, animation at a rate that falls with the
// distance from the camera, the shadow and node matrices, the bounding-box
// corners and the light flicker.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "model/model_node.h"
#include "model/model_update.h"
#include "game/scene/game.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "game/scene/game_main.h"
#include "shell/system_data.h"

namespace {

// Poses a character for drawing and turns its outline on the screen into a touch region.
// UpdatePose works under the character's lock: it picks an update rate, builds the world matrix
// from the parent's node or from the character's own yaw and position, stores it, and animates the
// model on the frames that are its turn. UpdateTouchRegion projects the bounding-box corners
// UpdatePose wrote, so the region follows the object only as far as its last pose.
constexpr float kNearLimit = 102.0f;
constexpr float kFarLimit = 150.0f;
// The widest activity range keeps every character at the full rate.
constexpr float kWideRange = 99999.0f;

// The fourth row goes into position, so a part hung on a node has its own position overwritten
// with the node's.
void StoreWorld(CharMotion& m, const Mat44& w) {
  std::memcpy(&m.worldRows[0], w.m, sizeof(Vec4) * 3);
  std::memcpy(&m.position, w.m + 12, sizeof(Vec4));
}

// A stunned character shakes: x and y move by a small step that the
// global-timer value picks.
Mat44 Shaken(const Mat44& world, float globalTimer) {
  const auto r = static_cast<int32_t>(globalTimer);
  Mat44 out = world;
  // x runs through +0.02, 0, -0.02, 0. y repeats every eight values, and its integer halving drops
  // the fraction towards zero: r = 5 gives (5 - 4) / 2 = 0, so y moves by -0.02 while x stays put.
  out.m[12] += static_cast<float>(std::abs((r & 3) - 2) - 1) * 0.02f;
  out.m[13] += static_cast<float>(std::abs(((r & 7) - 4) / 2) - 1) * 0.02f;
  return out;
}

}  // namespace

float PartyDrawScale() {
  const GameMain* scene = GetGameMain();
  const CGame* game = GetGame();
  if (scene == nullptr || game == nullptr) return 1.0f;
  for (const int32_t member : scene->ActiveParty)
    if (member >= 0 && member < kPcCount && game->partyChars.entries[member].character != nullptr)
      return scene->partyEffectScale;
  return 1.0f;
}

int CCharMgr::UpdatePose(int32_t force) {
  SpinLock();
  // A part hung on a node is judged by its parent's state and distance, so it gets the parent's
  // update rate.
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
    const float wide = GetSystemData().Byte(kSysActivityRange) == 3 ? kWideRange : 1.0f;
    // The distance is the sum of |dx| and |dy|: below 102 the model is animated every frame, from
    // 102 every second and from 150 every fourth. Rates must stay powers of two, because rate - 1
    // serves as a bit mask below.
    rate = d < kNearLimit * wide ? 1 : d >= kFarLimit * wide ? 4 : 2;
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
    const float yaw = motion.savedYawSet != 0 ? motion.savedYaw : motion.yaw;
    MatRotationZ(world, yaw);
    if (kind == 1) {
      if (auto* player = dynamic_cast<CPlayer*>(this)) {
        // The result is also the next call's start, so each call closes half of the remaining
        // tilt: after three calls an eighth is left.
        QuatSlerp(player->drawnTilt, player->drawnTilt, player->slideTilt, 0.5f);
        Mat44 tilt;
        QuatToMat(tilt, player->drawnTilt);
        world.Mul(world, tilt);
      }
      const float scale = PartyDrawScale();
      if (scale != 1.0f) world.ScaleRows4(scale, scale, scale);
    } else if (motion.modelScaleH != 1.0f || motion.modelScaleV != 1.0f) {
      world.ScaleRows4(motion.modelScaleH, motion.modelScaleH, motion.modelScaleV);
    }
    // Written after the turn, tilt and scale, so none of them shifts the position.
    world.m[12] = motion.position.x;
    world.m[13] = motion.position.y;
    world.m[14] = motion.position.z;
    world.m[15] = 1.0f;
  }
  // Stored before the turn-taking below, so the position stays current even on frames where the
  // model is not animated.
  StoreWorld(motion, world);

  // Distant characters take turns: the arrangement id picks their frame.
  const auto frame = static_cast<uint32_t>(game != nullptr ? game->GameTickClock() : 0.0f);
  const auto mask = static_cast<uint32_t>(rate - 1);
  // At rate 4 an id of 6 gives 6 & 3 = 2, so its model is animated on frames 2, 6, 10 and so on. A
  // drawn value of 2 marks a skipped turn.
  if (rate > 1 && (static_cast<uint32_t>(arrangeId) & mask) != (frame & mask)) {
    motion.drawn = 2;
  } else {
    const Mat44* view = scene != nullptr ? &scene->camera.blocks[1] : nullptr;
    // The shake goes to the model alone. position and worldCopy keep the steady matrix, so the
    // steps cannot add up over time.
    const Mat44 animated = motion.ailments.timers[1] > 0.0f ? Shaken(world, motion.globalTimer) : world;
    // The model takes the frame layer 0's motion stands at (held at the
    // motion's last frame once it is over), or -1.0 while the layer blends:
    // the blend's start pose, which the script's executor moves on each tick.
    UpdateModel(motion.model, &animated, view, nullptr, layers[0].motionFrame, nullptr, 0);
    motion.drawn = 1;
    motion.worldCopy = world;
    const float s = 2.0f * motion.shadowSize;
    MatScaling(xform.shadowScale, s, s, s);
    xform.upperBodyScale = xform.shadowScale;
    // Node matrices are read after UpdateModel so that they belong to this pose. With neither node
    // set, the world matrix is used.
    const ModelNode* at = xform.piyoNode != nullptr ? xform.piyoNode : xform.headNode;
    xform.nodeMatrix = at != nullptr ? at->m_world : world;
    Vec4 upper = motion.position;
    if (xform.upperBodyNode != nullptr) xform.upperBodyNode->m_world.GetTranslation(upper);
    xform.upperBodyScale.SetTranslation(upper);
    xform.shadowScale.SetTranslation(motion.position);
  }

  if (kind == 1) {
    if (CPlayer* player = AsPlayer(this)) {
      const auto step = static_cast<float>(GetFrameStep());
      for (float& life : player->afterimageLife) life = std::max(0.0f, life - step);
      player->afterimageTimer = std::max(0.0f, player->afterimageTimer - step);
      const bool speeding = game != nullptr && game->ControlledCharacter == this && scene != nullptr &&
                            scene->speedOverride > 0.0f;
      // The timer keeps new afterimages at least 3 frame steps apart. A speed override without a
      // request passes 10.
      if ((player->afterimageRequest >= 1 || speeding) && player->afterimageTimer <= 0.0f) {
        player->afterimageTimer = 3.0f;
        StartAfterimage(player, player->afterimageRequest != 0 ? player->afterimageRequest : 10);
      }
    }
  }

  if (typeCode != 279 && motion.boundsSource != nullptr) {
    const ModelNode* b = motion.boundsSource;
    for (int32_t i = 0; i < 8; ++i) {
      // The index picks the corner: i below 4 takes x from m_bbox[0], a set bit 0 does the same
      // for y and a set bit 1 for z. Corner 5 thus has x and z from m_bbox[1] and y from
      // m_bbox[0].
      const Vec4 p{i < 4 ? b->m_bbox[0].x : b->m_bbox[1].x, (i & 1) != 0 ? b->m_bbox[0].y : b->m_bbox[1].y,
                   (i & 2) != 0 ? b->m_bbox[0].z : b->m_bbox[1].z, 1.0f};
      Vec3Transform(corners[i], p, b->m_world);
    }
  }
  RunLightFlicker();
  SpinUnlock();
  return 1;
}

void UpdateTouchRegion(CArrangeBase* object) {
  if (object == nullptr || object->arrangeId == kNoArrangeId) return;
  const CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  CGLOBAL* global = GetGlobalObject();
  if (game == nullptr || scene == nullptr || global == nullptr) return;
  if (game->EventRunning() || (game->EventStateBits & (kStateEvent | kStateSceneFraming)) != 0) return;
  if (scene->window != nullptr || scene->holdBits != 0 || scene->menuOpen != 0) return;

  // Onto the 480-wide virtual screen.
  const auto width = static_cast<float>(GetScreenWidth());
  const auto height = static_cast<float>(GetScreenHeight());
  if (width <= 0.0f) return;
  // A 1920 by 1080 screen gives unit 4 and a virtual screen of 480 by 270.
  const float unit = width / 480.0f;
  const float scaleX = width / unit;
  const float scaleY = height / unit;
  Mat44 viewProj;
  scene->camera.blocks[1].Mul(viewProj, scene->camera.blocks[0]);

  int32_t counted = 0;
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  for (const Vec4& corner : object->corners) {
    if (!(corner.x > -99999.0f)) continue;
    Vec4 p;
    Vec3Transform(p, Vec4{corner.x, corner.y, corner.z, 1.0f}, viewProj);
    // Corners with w below 1 are dropped before the division, since a w near zero throws a point
    // far off and a negative one mirrors it.
    if (!(p.w >= 1.0f)) continue;
    const float depth = p.z / p.w;
    if (depth < -0.35f || depth > 1.0f) continue;
    const float sx = ((p.x / p.w) * 0.5f + 0.5f) * scaleX;
    const float sy = (0.5f - (p.y / p.w) * 0.5f) * scaleY;
    if (counted == 0) {
      x0 = x1 = sx;
      y0 = y1 = sy;
    } else {
      x0 = std::min(x0, sx);
      x1 = std::max(x1, sx);
      y0 = std::min(y0, sy);
      y1 = std::max(y1, sy);
    }
    ++counted;
  }
  TouchGesture& gesture = global->gesture;
  const int32_t id = object->arrangeId + 2000;
  // Fewer than two corners span no rectangle, so the region is moved off the screen instead of
  // staying at an old place.
  if (counted < 2) {
    gesture.SetTouchRegionRect(id, -100.0f, -100.0f, -100.0f, -100.0f);  // nowhere
    return;
  }
  // A small object still gets a region a finger can hit.
  constexpr float kMinSide = 40.0f;
  // Widened about its centre: a span from 100 to 110 becomes 85 to 125.
  if (x1 - x0 < kMinSide) {
    const float c = (x0 + x1) * 0.5f;
    x0 = c - kMinSide * 0.5f;
    x1 = c + kMinSide * 0.5f;
  }
  if (y1 - y0 < kMinSide) {
    const float c = (y0 + y1) * 0.5f;
    y0 = c - kMinSide * 0.5f;
    y1 = c + kMinSide * 0.5f;
  }
  gesture.SetTouchRegionRect(id, x0, y0, x1, y1);
  gesture.EnableTouchRegion(id, 1, 0);
}
