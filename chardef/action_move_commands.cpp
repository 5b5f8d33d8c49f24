// The movement commands of the action scripts: lunges that home on the
// target or follow the stick in the camera's frame, turns, the layer's
// speed values, jumps and lifts in the air, the eased push and a monster's
// AI move mode. They write velocities, yaws and layer values; the movement
// step integrates them.
#include <cmath>

#include "actor/char_mgr.h"
#include "actor/move_common.h"
#include "actor/player.h"
#include "chardef/action_installers.h"
#include "core/math/math_constants.h"
#include "enemy/core/monster.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/key_binding.h"

namespace {

constexpr uint32_t kGameFrozen = 0x001;      // game state: no homing, no looking round
constexpr uint32_t kGameNoHoming = 0x400;
constexpr uint32_t kStateLiftHigh = 0x4000000;
constexpr uint32_t kStateLiftLow = 0x2000000;
constexpr uint32_t kStateGroundLift = 0x8000000;
constexpr int16_t kToolNoLiftCut = 738;
constexpr float kNearSearch = 5.0f;
constexpr float kDegreesToRadians = 0.0174533f;

float Radians(const ActionContext* x, int32_t index) { return ActionArgFloat(x, index) * kDegreesToRadians; }

uint32_t GameState() {
  const CGame* game = GetGame();
  return game != nullptr ? game->EventStateBits : 0;
}

// Forward at the yaw: (0, -speed, 0) turned by -yaw.
Vec4 Forward(float speed, float yaw) {
  Vec4 v = Vec4::Vec4XYZ(0.0f, -speed, 0.0f);
  v.RotateZ(-yaw);
  return v;
}

// The yaw a velocity of "Dash2" is taken against.
float HeldYaw(const CharMotion& m) { return m.savedYawSet != 0 ? m.savedYaw : m.yaw; }

// The stick as (x, -y), or false when it rests.
bool Stick(float* x, float* y) {
  const int32_t sx = GetMoveAxisX(0), sy = GetMoveAxisY(0);
  *x = static_cast<float>(sx);
  *y = static_cast<float>(-sy);
  return std::fabs(*x) + std::fabs(*y) > 1e-5f;
}

// A stick direction turned into the camera's frame.
void ToCameraFrame(float* x, float* y) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || scene->camera.HoldInputDir(x, y) != 0) return;
  Vec4 v = Vec4::Vec4XYZ(*x, *y, 0.0f);
  v.RotateZ(scene->camera.GetYaw());
  *x = v.x;
  *y = v.y;
}

uint32_t EnemyMask(const CCharMgr* c) { return (c->kind & 0x4) != 0 ? 0x1 : 0x4; }

CCharMgr* NearChar(CCharMgr* c, float range) {
  GameMain* scene = GetGameMain();
  return scene != nullptr ? AsCharMgr(scene->FindNearChar(c, range, EnemyMask(c), 0, 1, 0)) : nullptr;
}

// The turn toward the point that brings the target yaw onto it; false when
// the point is on the character's own spot and gives no direction.
bool TurnToward(const CCharMgr* c, const Vec4& at, float* d) {
  const Vec4& p = c->motion.position;
  const float dx = at.x - p.x, dy = at.y - p.y;
  if (!(dx * dx + dy * dy > 0.0f)) return false;
  *d = WrapAngle(CalcAngle2D(dx, dy) + kPi - c->motion.targetYaw);
  return true;
}

// "Dash" and "ForceDash": the target yaw homes on the lock-on target (the
// controlled character searches one nearby when it has none), the stick
// of the controlled character scales the turn by how well it points at the
// target, the facing follows, and the lunge goes forward. homeAll: every
// character with a target homes, not only the controlled one.
int32_t HomingDash(CCharMgr* c, ActionContext* x, Vec4& into, bool homeAll) {
  CharMotion& m = c->motion;
  const float speed = ActsOnLayer(ActionArgInt(x, 0), x) ? ActionArgFloat(x, 1) : 0.0f;
  m.targetYaw = m.yaw;
  const bool controlled = IsControlledChar(c);
  if ((GameState() & (kGameFrozen | kGameNoHoming)) == 0 && (homeAll || controlled)) {
    CCharMgr* target = m.target;
    if (target == nullptr && controlled) target = NearChar(c, kNearSearch);
    float d = 0.0f;
    if (target != nullptr && target->kind != 0 && TurnToward(c, *target->GetPos(), &d)) {
      float turn = d;
      float sx = 0.0f, sy = 0.0f;
      if (controlled && Stick(&sx, &sy)) {
        const float sl = std::sqrt(sx * sx + sy * sy);
        sx /= sl;
        sy /= sl;
        ToCameraFrame(&sx, &sy);
        const Vec4& p = m.position;
        const float tx = target->GetPos()->x - p.x, ty = target->GetPos()->y - p.y;
        const float tl = std::sqrt(tx * tx + ty * ty);
        const float dot = (sx * tx + sy * ty) / tl;
        turn = dot >= 0.0f ? d * (dot * 0.5f) : 0.0f;
      }
      m.targetYaw += turn;
    }
  }
  m.yaw = m.targetYaw;
  into.AddAssign(Forward(speed, m.targetYaw));
  return kActionGoOn;
}

int32_t Dash(CCharMgr* c, ActionContext* x) { return HomingDash(c, x, c->motion.extraVelocity, true); }
int32_t ForceDash(CCharMgr* c, ActionContext* x) { return HomingDash(c, x, c->motion.pushVector, false); }

// "Dash2" and "ForceDash2": at the angle from the held yaw, no turn.
int32_t AngledDash(CCharMgr* c, ActionContext* x, Vec4& into) {
  const float speed = ActsOnLayer(ActionArgInt(x, 0), x) ? ActionArgFloat(x, 1) : 0.0f;
  Vec4 v = Vec4::Vec4XYZ(0.0f, -speed, 0.0f);
  v.RotateZ(Radians(x, 2) - HeldYaw(c->motion));
  into.AddAssign(v);
  return kActionGoOn;
}

int32_t Dash2(CCharMgr* c, ActionContext* x) { return AngledDash(c, x, c->motion.extraVelocity); }
int32_t ForceDash2(CCharMgr* c, ActionContext* x) { return AngledDash(c, x, c->motion.pushVector); }

// The "DashKey" forms: along the stick in the camera's frame for a
// character the stick steers, else at the target yaw plus the angle.
// follow: the target yaw takes the direction too.
int32_t KeyDash(CCharMgr* c, ActionContext* x, Vec4& into, bool follow, bool anyPartyChar) {
  CharMotion& m = c->motion;
  const float speed = ActsOnLayer(ActionArgInt(x, 0), x) ? ActionArgFloat(x, 1) : 0.0f;
  const bool steered = anyPartyChar ? (c->kind & 0x1) != 0 : IsControlledChar(c);
  float sx = 0.0f, sy = 0.0f;
  float yaw = m.targetYaw + Radians(x, 2);
  if (steered && Stick(&sx, &sy)) {
    sx /= 127.0f;
    sy /= 127.0f;
    ToCameraFrame(&sx, &sy);
    yaw = CalcAngle2D(sx, sy) + kPi;
  }
  if (follow) m.targetYaw = yaw;
  into.AddAssign(Forward(speed, yaw));
  return kActionGoOn;
}

int32_t DashKey(CCharMgr* c, ActionContext* x) { return KeyDash(c, x, c->motion.extraVelocity, false, false); }
int32_t DashKey2(CCharMgr* c, ActionContext* x) { return KeyDash(c, x, c->motion.extraVelocity, true, false); }
int32_t ForceDashKey(CCharMgr* c, ActionContext* x) { return KeyDash(c, x, c->motion.pushVector, false, false); }
int32_t ForceDashKey2(CCharMgr* c, ActionContext* x) { return KeyDash(c, x, c->motion.pushVector, true, false); }
int32_t ForceDashKeyAll(CCharMgr* c, ActionContext* x) { return KeyDash(c, x, c->motion.pushVector, false, true); }

int32_t ForceDash3(CCharMgr* c, ActionContext* x) {
  if (!ActsOnLayer(ActionArgInt(x, 0), x)) return kActionGoOn;
  const auto* player = c->kind == 1 ? dynamic_cast<const CPlayer*>(c) : nullptr;
  const float yaw = player != nullptr ? player->dodgeYaw : c->motion.targetYaw;
  c->motion.pushVector.AddAssign(Forward(ActionArgFloat(x, 1), yaw));
  return kActionGoOn;
}

int32_t LookNearChar(CCharMgr* c, ActionContext* x) {
  const uint32_t state = GameState();
  float sx = 0.0f, sy = 0.0f;
  if ((state & kGameFrozen) != 0) return kActionGoOn;
  if (IsControlledChar(c) && (state & kGameNoHoming) != 0 && Stick(&sx, &sy)) return kActionGoOn;
  if (!ActsOnLayer(ActionArgInt(x, 0), x)) return kActionGoOn;
  CCharMgr* target = NearChar(c, ActionArgFloat(x, 1));
  float d = 0.0f;
  if (target == nullptr || !TurnToward(c, *target->GetPos(), &d)) return kActionGoOn;
  const float limit = std::fabs(c->motion.turnSpeed * c->motion.speedScale * 10.0f);
  c->motion.targetYaw += std::fmax(-limit, std::fmin(limit, d));
  return kActionGoOn;
}

int32_t ForceTurn(CCharMgr* c, ActionContext* x) {
  if (!ActsOnLayer(ActionArgInt(x, 0), x)) return kActionGoOn;
  CharMotion& m = c->motion;
  m.yaw = WrapAngle(m.yaw + Radians(x, 1));
  m.targetYaw = m.yaw;
  return kActionGoOn;
}

int32_t SetObjR2(CCharMgr* c, ActionContext* x) {
  if (!ActsOnLayer(ActionArgInt(x, 0), x) || (c->kind & 0x1) == 0 ||
      (GameState() & (kGameFrozen | kGameNoHoming)) == 0)
    return kActionGoOn;
  if (auto* player = dynamic_cast<CPlayer*>(c)) player->dodgeYaw = c->motion.yaw + Radians(x, 1);
  return kActionGoOn;
}

// "EnableTurn" (resetTarget) and "EnableTurn2": a layer word of 1 blocks
// turning.
int32_t SetTurn(CCharMgr* c, ActionContext* x, bool resetTarget) {
  if (ActsOnLayer(ActionArgInt(x, 0), x)) {
    c->layers[x->layer].turnEnabled = ActionArgInt(x, 1) == 0 ? 1 : 0;
    if (resetTarget) c->motion.targetYaw = c->motion.yaw;
  }
  c->turnEnabledAny = static_cast<uint8_t>(c->GetLayerValueB());
  return kActionGoOn;
}

int32_t EnableTurn(CCharMgr* c, ActionContext* x) { return SetTurn(c, x, true); }
int32_t EnableTurn2(CCharMgr* c, ActionContext* x) { return SetTurn(c, x, false); }

// The layer's speed value; given to any layer from layer 0, it goes to an
// inactive layer 1 too, which follows layer 0.
void SetLayerSpeed(CCharMgr* c, ActionContext* x, float AnimLayer::*field) {
  const int32_t layerArg = ActionArgInt(x, 0);
  const float value = ActionArgFloat(x, 1);
  if (ActsOnLayer(layerArg, x)) c->layers[x->layer].*field = value;
  if (layerArg == -1 && x->layer == 0 && c->motion.layerNode[1] == nullptr) c->layers[1].*field = value;
}

int32_t SetRSpd(CCharMgr* c, ActionContext* x) {
  SetLayerSpeed(c, x, &AnimLayer::rSpd);
  if (ActsOnLayer(ActionArgInt(x, 0), x)) c->motion.speedScale = c->GetSpeedScale();
  return kActionGoOn;
}

int32_t SetSpdMul(CCharMgr* c, ActionContext* x) {
  SetLayerSpeed(c, x, &AnimLayer::spdMul);
  return kActionGoOn;
}

int32_t SetSpdGain(CCharMgr* c, ActionContext* x) {
  SetLayerSpeed(c, x, &AnimLayer::spdGain);
  return kActionGoOn;
}

int32_t Jump(CCharMgr* c, ActionContext* x) {
  if (ActsOnLayer(ActionArgInt(x, 0), x)) c->Jump(ActionArgFloat(x, 1));
  return kActionGoOn;
}

int32_t ForceJump(CCharMgr* c, ActionContext* x) {
  if (!ActsOnLayer(ActionArgInt(x, 0), x)) return kActionGoOn;
  c->motion.grounded = 1;
  c->motion.downHitCount = 0;
  c->Jump(ActionArgFloat(x, 1));
  return kActionGoOn;
}

// An extra lift: a rising character gains less the faster it rises; a
// falling one has its fall cut first (by half below 1.0, else to its
// square root).
int32_t AddJump(CCharMgr* c, ActionContext* x) {
  if (!ActsOnLayer(ActionArgInt(x, 0), x)) return kActionGoOn;
  CharMotion& m = c->motion;
  float power = ActionArgFloat(x, 1);
  if (m.grounded == 0) {
    const GameMain* scene = GetGameMain();
    if (scene == nullptr || scene->ActiveFieldItem != kToolNoLiftCut) {
      if ((m.stateBits & kStateLiftHigh) != 0)
        power *= 0.75f;
      else if ((m.stateBits & kStateLiftLow) != 0)
        power *= 0.9f;
    }
  } else if ((m.stateBits & kStateGroundLift) == 0) {
    return kActionGoOn;
  }
  float& v = m.verticalSpeed;
  if (power == 0.0f || !std::isfinite(power)) return kActionGoOn;
  if (power < 0.0f) {
    v += power;
  } else if (v > 0.0f) {
    v = v >= power ? v + power * 0.25f : v * 0.5f + power;
  } else {
    const float g = -v < 1.0f ? -v * 0.5f : std::sqrt(-v);
    v = g + power + v;
  }
  return kActionGoOn;
}

int32_t PushContinue(CCharMgr* c, ActionContext* x) {
  if (!ActsOnLayer(ActionArgInt(x, 0), x)) return kActionGoOn;
  PushRecord& r = c->layers[x->layer].pushRecord;
  r.value[0] = ActionArgFloat(x, 1);
  r.value[1] = ActionArgFloat(x, 2);  // radians as given
  r.elapsed = 0.0f;
  r.duration = ActionArgInt(x, 3);
  r.endOnChange = ActionArgInt(x, 4);
  r.extra[0] = ActionArgInt(x, 5);
  r.extra[1] = ActionArgInt(x, 6);
  return kActionGoOn;
}

int32_t SetAIMoveMode(CCharMgr* c, ActionContext* x) {
  if (c->kind != 4) return kActionGoOn;
  if (auto* monster = dynamic_cast<CMonster*>(c)) monster->aiMoveMode = static_cast<uint8_t>(ActionArgInt(x, 0));
  return kActionGoOn;
}

}  // namespace

void InstallMovementCommands(ActionCommandHandler* table) {
  const ActionEntry entries[] = {
      {0xC010, &Dash},          {0xC011, &Dash2},         {0xC012, &DashKey},         {0xC013, &DashKey2},
      {0xC014, &ForceDash},     {0xC015, &ForceDash2},    {0xC016, &ForceDash3},      {0xC017, &ForceDashKey},
      {0xC018, &ForceDashKey2}, {0xC019, &ForceDashKeyAll}, {0xC01A, &LookNearChar}, {0xC030, &ForceTurn},
      {0xC035, &SetObjR2},      {0xC024, &EnableTurn},    {0xC025, &EnableTurn2},     {0xC01B, &SetRSpd},
      {0xC01C, &SetSpdMul},     {0xC01D, &SetSpdGain},    {0xC020, &Jump},            {0xC021, &ForceJump},
      {0xC060, &AddJump},       {0xC073, &PushContinue},  {0xC06D, &SetAIMoveMode},
  };
  InstallEntries(table, entries);
}
