// The leader's camera framing: the tracked camera height of every
// character, and for the controlled character the distance factor, zoom and
// tilt that keep it and its lock-on target in view.
#include <algorithm>
#include <cmath>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/player_ai.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/scene_queries.h"
#include "model/model_node.h"
#include "render/sprite_math.h"
#include "shell/display.h"
#include "shell/frame_step.h"

namespace {

// The screen's reference point the framing keeps the characters around.
constexpr float kRefX = 240.0f;
constexpr float kRefY = 128.0f;

// Where the point lies on screen through the view and projection.
Vec4 ScreenOf(const Vec4& point, const Mat44& view, const Mat44& projection) {
  const float rect[4] = {0.0f, 0.0f, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight())};
  float out[4];
  ProjectToScreen(out, &point.x, rect, &projection, &view, nullptr, 0);
  return Vec4{out[0], out[1], out[2], out[3]};
}

// The head node's world point, else the position.
Vec4 HeadPoint(const CCharMgr& c) {
  if (c.xform.headNode != nullptr) {
    Vec4 p;
    c.xform.headNode->m_world.GetTranslation(p);
    return p;
  }
  return c.motion.position;
}

// The distance factor eased back out towards 1.0 by the rate's step.
float Relax(float target, float current, float add, float mul, float cap) {
  return std::min(1.0f, std::max(target, std::min(std::max(current + add, mul * current), current + cap)));
}

}  // namespace

void CCharMgr::UpdateCameraFraming(int32_t snap) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  const CameraSystem& cam = scene->camera;
  const auto step = static_cast<float>(GetFrameStep());
  const Vec4 p = ScreenOf(HeadPoint(*this), cam.blocks[1], cam.blocks[0]);
  const float z = motion.position.z;
  float& h = motion.cameraHeight;
  float& v = motion.cameraSpeed;

  if (snap != 0) {
    h = z;
    v = 0.0f;
  }
  if (motion.grounded != 0 || (motion.stateBits & 0x80000u) != 0) {
    h += step * 0.2f * (z - h);
    v = 0.0f;
  } else {
    // In the air the height follows only once the character drifts far
    // from the reference line, and faster the further it drifts.
    const float e = std::fabs(p.y - kRefY);
    if (e > 64.0f) v = step * 0.5f * (v + (z - h));
    float a = std::min(e - 64.0f, static_cast<float>(GetScreenWidth()));
    if (!(a > 1.0f)) a = 1.0f;
    h += step * v * a * 0.01f;
    v *= 0.81f;
  }

  const CGame* game = GetGame();
  if (game == nullptr || game->ControlledCharacter != this) return;
  FrameLeaderCamera(GetCameraMode());
}

void CCharMgr::FrameLeaderCamera(int32_t mode) {
  GameMain* scene = GetGameMain();
  const CGame* game = GetGame();
  if (scene == nullptr || game == nullptr) return;
  CameraSystem& cam = scene->camera;
  const float f = cam.distanceFactor;
  const bool dashing = (motion.stateBits & 0x100u) != 0 && scene->dashPower > 75.0f;

  if (mode == 0 || mode == 1) {
    cam.targetDistanceFactor = Relax(cam.targetDistanceFactor, f, 0.05f, 1.5f, 0.2f);
    cam.FilterValue(0.0f);
    return;
  }
  CCharMgr* target = motion.target;
  if (target == nullptr) {
    if (mode == -1) {
      cam.targetDistanceFactor = Relax(cam.targetDistanceFactor, f, 0.02f, 1.25f, 0.15f);
      return;
    }
    if (mode == 2) {
      float zoom = 0.9f * cam.zoom;
      if (dashing)
        zoom += 0.08f;
      else if (IsMoving() != 0)
        zoom += 0.04f;
      cam.FilterValue(zoom);
      EaseCameraTilt();
    }
    return;
  }

  bool zoomIn = false;
  if ((target->kind & 0xFFu) == 0) {
    motion.target = nullptr;  // the target went inactive
  } else {
    const Vec4 p = ScreenOf(HeadPoint(*this), cam.blocks[1], cam.blocks[0]);
    const Vec4 t = ScreenOf(HeadPoint(*target), cam.blocks[1], cam.blocks[0]);
    const float dx = std::max(std::fabs(p.x - kRefX), std::fabs(t.x - kRefX));
    const float dy = std::max(std::fabs(p.y - kRefY), std::fabs(t.y - kRefY));
    if (mode == -1) {
      if (dx > 120.0f || dy > 64.0f) {
        const bool boss = game->currentBoss != nullptr;
        const float floor = boss ? 0.5f : 0.78f;
        const float wider = std::max(std::min(cam.targetDistanceFactor,
                                              std::max(0.75f * f - 0.3f, std::min(f - 0.075f, 0.75f * f))),
                                     floor);
        const CPlayer* self = AsPlayer(this);
        const bool holding = self != nullptr && (self->aiState == AI_CHANT || self->aiState == AI_SKILL);
        if (target->kind != 1 && !holding) {
          // Even the widest framing round the pair must keep the leader in
          // the middle of the screen, or the lock lets go.
          const Vec4 mid{(motion.position.x + target->motion.position.x) * 0.5f,
                         (motion.position.y + target->motion.position.y) * 0.5f,
                         (motion.position.z + target->motion.position.z) * 0.5f, 1.0f};
          Mat44 view;
          cam.BuildViewMatrix(&view, &mid, floor);
          const Vec4 q = ScreenOf(HeadPoint(*this), view, cam.blocks[0]);
          const bool inside = boss ? q.x >= 48.0f && q.x <= 440.0f && q.y >= 24.0f && q.y <= 192.0f
                                   : q.x >= 96.0f && q.x <= 384.0f && q.y >= 48.0f && q.y <= 168.0f;
          if (!inside) motion.target = nullptr;
        }
        cam.targetDistanceFactor = wider;
      } else {
        zoomIn = !(dx > 80.0f || dy > 48.0f);
      }
    } else if (mode == 2) {
      zoomIn = true;
      const auto w = static_cast<float>(GetScreenWidth());
      const auto hgt = static_cast<float>(GetScreenHeight());
      float zoom = 0.9f * cam.zoom;
      if (dx > 0.4167f * w || dy > 0.353f * hgt)
        zoom += 0.1f;
      else if (dx > 0.35f * w || dy > 0.2647f * hgt)
        zoom = cam.zoom;
      cam.FilterValue(zoom);
    }
  }

  const float zNow = cam.zoom;
  if (dashing)
    cam.FilterValue(0.9f * zNow + 0.1f * (zNow + 0.8f * (1.0f - zNow)));
  else if (IsMoving() != 0)
    cam.FilterValue(0.9f * zNow + 0.1f * (zNow + 0.4f * (1.0f - zNow)));
  if (!zoomIn) return;
  if (mode == -1)
    cam.targetDistanceFactor = Relax(cam.targetDistanceFactor, cam.distanceFactor, 0.02f, 1.25f, 0.15f);
  else if (mode == 2)
    EaseCameraTilt();
}

void CCharMgr::EaseCameraTilt() {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  CameraSystem& cam = scene->camera;
  const float z = std::clamp(cam.zoom, 0.0f, 1.0f);
  // Between -2 and +4 degrees of pitch as the zoom goes from 0 to 1.
  cam.pitchOffset = 0.95f * cam.pitchOffset + 0.05f * (0.10472f * z - 0.03491f);
  const float b = 0.95f * cam.distanceOffset;
  if (std::fabs(cam.distanceOffset - b) >= 0.0025f) cam.distanceOffset = b;
}
