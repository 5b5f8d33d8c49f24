// CMiren keeps an aim on a monster in front of her, shares it with the
// party AI's target and shows its eased angles to her action scripts.
#include <algorithm>
#include <cmath>

#include "actor/char_atari.h"
#include "actor/move_common.h"
#include "combat/playable.h"
#include "core/math/math_constants.h"
#include "field/interaction_point.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "script/expr/script_value.h"

namespace {

constexpr uint32_t kKindMonster = 4;
constexpr float kConeDot = 0.8f;
constexpr float kKeepSq = 100.0f;
constexpr float kSearchSq = 196.0f;
constexpr float kBossSearchSq = 9999.0f;
constexpr float kDropYaw = 1.22173f;    // 70 degrees
// The half-angle of the cone, since cos 0.6435 is 0.8; the shown aim does not turn further than
// the search can see on level ground.
constexpr float kYawLimit = 0.6435f;
constexpr float kPitchLimit = 1.0472f;  // 60 degrees
constexpr float kEase = 0.3f;
constexpr float kDecay = 0.7f;
constexpr float kEyeDrop = 0.5f;
constexpr float kToDegrees = 57.29578f;
constexpr float kToRadians = 0.0174533f;
constexpr int32_t kInfoAimYaw = 37;
constexpr int32_t kInfoAimPitch = 38;

// The candidate seen from the searcher: the cone dot with the facing and
// the squared distance with height counting a quarter.
struct Sight {
  float dot;
  float q;
};

// Yaw 0 faces (0, -1). An offset of (0, -3, 4) then gives dot 3 / 5 = 0.6, outside the cone, and q
// = 9 + 1 = 10. A candidate at her own position gets dot 0 and fails the cone instead of dividing
// by zero.
Sight Look(const CCharMgr& self, const CCharMgr& c) {
  const Vec4 d = c.motion.position.Sub(self.motion.position);
  const float yaw = self.motion.yaw;
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const float dot = len > 0.0f ? (d.x * -std::sin(yaw) + d.y * -std::cos(yaw)) / len : 0.0f;
  const float z = d.z * 0.25f;
  return {dot, d.x * d.x + d.y * d.y + z * z};
}

// From 0 toward 0.6 the calls give 0.18, then 0.306, closing 30 percent of the gap each time.
float Ease(float toward, float current) { return WrapAngle(kEase * toward + kDecay * current); }

}  // namespace

int CMiren::UpdateAim(int32_t think) {
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  const bool boss = game != nullptr && game->currentBoss != nullptr;
  // A reference, so the assignment below that copies the aim also changes the target the party AI
  // fights.
  CCharMgr*& aiTarget = motion.target;

  // During an action or an ordered fetch she does no search of her own; the exchange below then
  // hands her the AI's target, if there is one.
  if (actionState != -1 || (aiTarget != nullptr && fetchOrder != 0)) {
    aimTarget = nullptr;
  } else {
    // A kept aim sets this to its own squared distance, so only a nearer monster replaces it. In a
    // boss fight it becomes 0, which no candidate can beat, so the aim stays until it dies or
    // leaves the cone.
    float range = -1.0f;  // below 0: no aim kept
    if (aimTarget != nullptr) {
      const Sight s = Look(*this, *aimTarget);
      if (aimTarget->GetParam(2) < 1.0f || !(s.dot > kConeDot)) {
        aimTarget = nullptr;
      } else if (boss) {
        range = 0.0f;
      } else if (s.q > kKeepSq) {
        aimTarget = nullptr;
      } else {
        range = s.q;
      }
    }
    if (range < 0.0f) range = boss ? kBossSearchSq : kSearchSq;
    if (scene != nullptr && game != nullptr) {
      const int32_t start = static_cast<int32_t>(game->GameTickClock()) % 5;
      CCharMgr* found = AsCharMgr(scene->FindFacingTarget(this, range, 0.7f, 0.5f, kKindMonster, start, 5));
      if (found != nullptr) {
        const Sight s = Look(*this, *found);
        // The find is measured again by this file's own cone and distance, because the search was
        // called with other limits.
        if (s.dot > kConeDot && s.q < range) aimTarget = found;
      }
    }
  }

  // Afterwards both pointers agree: the AI's target fills an empty aim, otherwise her aim
  // overwrites the AI's target.
  if (aiTarget != nullptr && aimTarget == nullptr)
    aimTarget = aiTarget;
  else
    aiTarget = aimTarget;

  // The AI's target may be an item or a breakable object. Only the aim is cleared then, so the AI
  // can go on walking to it.
  if (aimTarget == nullptr || aimTarget->kind != kKindMonster) {
    aimTarget = nullptr;
    aimYaw *= kDecay;
    aimPitch *= kDecay;
    return CPlayer::AIStep(think);
  }

  const Vec4 d = aimTarget->motion.position.Sub(motion.position);
  float a = WrapAngle(CalcAngle2D(d.x, d.y) + kPi - motion.yaw);
  // Past 70 degrees the aim is dropped and the yaw eases back to the middle, while motion.target
  // keeps the monster.
  if (std::fabs(a) > kDropYaw) {
    a = 0.0f;
    aimTarget = nullptr;
  }
  aimYaw = Ease(std::clamp(a, -kYawLimit, kYawLimit), aimYaw);

  {
    ContactLockGuard guard(false);
    // The aim may have been dropped just above, so it is tested again before its first body volume
    // is read.
    const ModelNode* node = aimTarget != nullptr && aimTarget->atariCount > 0 && aimTarget->atariList != nullptr &&
                                    aimTarget->atariList[0] != nullptr
                                ? aimTarget->atariList[0]->node
                                : nullptr;
    if (node != nullptr) {
      const Mat44& m = node->m_world;
      const Vec4 v = Vec4::Vec4XYZ(m.m[12] - motion.position.x, m.m[13] - motion.position.y,
                                   m.m[14] - motion.position.z - kEyeDrop);
      const float p = CalcAngle2D(v.z, std::sqrt(v.x * v.x + v.y * v.y));
      aimPitch = Ease(std::clamp(p, -kPitchLimit, kPitchLimit), aimPitch);
    } else {
      // Without a volume to point at, the pitch sinks back to level.
      aimPitch *= kDecay;
    }
  }
  return CPlayer::AIStep(think);
}

int CMiren::ProcessDeath(int32_t think) {
  aimYaw = 0.0f;
  aimPitch = 0.0f;
  aimTarget = nullptr;
  return CPlayer::ProcessDeath(think);
}

// The aim is a borrowed pointer, so it must be cleared here or it would outlive its object.
void CMiren::ForgetObject(CArrangeBase* object) {
  if (object != nullptr && object == aimTarget) aimTarget = nullptr;
  CPlayer::ForgetObject(object);
}

// A busy gimmick of her type comes first and gives the direct angle, neither eased nor clamped.
// Without gimmick or aim the script reads 0, even while the stored angles are still decaying.
int CMiren::GetInfo(ScriptValue* out, int32_t index) {
  if (index != kInfoAimYaw && index != kInfoAimPitch) return CCharMgr::GetInfo(out, index);
  const GameMain* scene = GetGameMain();
  if (scene != nullptr && scene->gimmick.object != nullptr && scene->gimmick.typeCode == typeCode &&
      scene->gimmick.busy != 0) {
    const Vec4 d = GetInteractionPoint(*scene->gimmick.object).Sub(motion.position);
    const float angle = index == kInfoAimYaw ? CalcAngle2D(d.x, d.y) + kPi - motion.yaw
                                             : CalcAngle2D(d.z - kEyeDrop, std::sqrt(d.x * d.x + d.y * d.y));
    out->SetFloat(WrapAngle(angle) * kToDegrees);
  } else if (aimTarget != nullptr) {
    out->SetFloat((index == kInfoAimYaw ? aimYaw : aimPitch) * kToDegrees);
  } else {
    out->SetInt(0);
  }
  return 1;
}

// The angle is stored without a clamp, 45 becoming about 0.785, and the next aim step eases on
// from it.
int CMiren::SetInfo(const ScriptValue* value, int32_t index) {
  if (index != kInfoAimYaw && index != kInfoAimPitch) return CCharMgr::SetInfo(value, index);
  (index == kInfoAimYaw ? aimYaw : aimPitch) = GetArgFloat(*value) * kToRadians;
  return 1;
}
