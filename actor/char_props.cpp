// Status values and properties by index, jumping and turning, the motion
// and move-state resets, the ailment reset and the point light.
#include <cmath>
#include <algorithm>
#include <cstring>

#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/math/math_constants.h"
#include "core/sys/byte_order.h"
#include "core/table/number.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/member_level_word.h"
#include "script/expr/script_base.h"
#include "script/expr/script_value.h"
#include "shell/frame_step.h"

namespace {

// Writes a character's status and properties by numeric index, and turns, launches and resets it.
// The turning code shares one convention, with FacingOf giving the yaw for a direction and WrapPi
// the shortest way there. TurnToDir changes the yaw itself, while TurnMoveVector only bends the
// planned movement. The resets clear stored motion or ailments and, where needed, start a standing
// animation, and EvalCharSymbol evaluates a script symbol in the character's context.
bool IsPartyChar(const CCharMgr& c) { return c.kind == 1; }

// The facing yaw that looks along (dx, dy): atan2 measured from +y towards
// +x, plus pi.
float FacingOf(float dx, float dy) {
  float a;
  if (std::fabs(dy) < 0.0001f) {
    a = std::atan2(dx, dy);
  } else {
    // atan covers just half a circle, so a negative dy needs half a turn added or taken away. With
    // the final pi, (0, 1) gives pi and (0, -1) gives 2 * pi, the same facing as yaw 0.
    a = std::atan(dx / dy);
    if (dy < 0.0f) a += dx >= 0.0f ? kPi : -kPi;
  }
  return a + kPi;
}

// Keeps a turn on its shorter side: a difference of 3/2 pi becomes -1/2 pi.
float WrapPi(float d) {
  while (d > kPi) d -= 2.0f * kPi;
  while (d < -kPi) d += 2.0f * kPi;
  return d;
}

}  // namespace

// Values are stored as given, with no clamping, so hp may end up above maxHp. Level is the one
// integer here and is rounded when it arrives as a float; an index not listed changes nothing.
void CCharMgr::SetParam(int32_t index, float f, int32_t i, int32_t isFloat) {
  const float value = isFloat != 0 ? f : static_cast<float>(i);
  CharStatus* s = GetStatus();
  switch (index) {
    case 0: s->level = static_cast<int16_t>(isFloat != 0 ? RoundToInt(f) : i); break;
    case 1: s->hp = value; break;
    case 4: s->maxHp = value; break;
    case 7: s->strength = value; break;
    case 8: s->defence = value; break;
    case 15: s->experience = value; break;
    case 16: s->money = value; break;
    default: break;
  }
}

void CCharMgr::SetParamInt(int32_t index, int32_t value) { SetParam(index, 0.0f, value, 0); }

void CCharMgr::SetParamFloat(int32_t index, float value) { SetParam(index, value, 0, 1); }

// The result does not tell whether something was written: cases such as 9, 23 and 52 can store the
// value and still return 0. The argument is read both as integer and as float before the switch,
// so value must not be null.
int CCharMgr::SetInfo(const ScriptValue* value, int32_t index) {
  if (index > 56 || index < 0) return 0;
  const int32_t n = GetArgInt(*value);
  const float f = GetArgFloat(*value);
  switch (index) {
    case 0: return 1;
    case 1: {
      const CGame* game = GetGame();
      motion.weaponDrawn = static_cast<uint8_t>(game != nullptr && game->weaponLock != 0 ? 0 : n);
      return 1;
    }
    case 2: motion.propByte = static_cast<uint8_t>(n); return 1;
    case 3: motion.propWord3 = n; return 1;
    case 4:
      if (n != 0)
        motion.stateBits |= 0x80u;
      else
        motion.stateBits &= ~0x80u;
      return 1;
    case 9:
      // The member's word before its weapon attribute (block offset 172).
      if (auto* player = AsPlayer(this); IsPartyChar(*this) && player != nullptr && player->memberBlock != nullptr)
        SetMemberLevelWord(*player->memberBlock, n);
      return 0;
    case 10: case 11: case 12:
      // Three combat floats after the level bonus.
      if (IsPartyChar(*this)) std::memcpy(&GetStatus()->bonus[index - 9], &f, sizeof f);
      return 0;
    case 23: {
      const float speed = static_cast<float>(n);
      if (speed > layers[0].moveSpeed) layers[0].moveSpeed = speed;
      return 0;
    }
    case 24:
      if (GameMain* scene = GetGameMain()) scene->propertyByte = static_cast<uint8_t>(n);
      return 0;
    case 25: case 26: case 27: case 28: motion.propWordA[index - 25] = n; return 1;
    case 29: case 30: case 31: case 32: motion.propFloat[index - 29] = f; return 1;
    case 33: case 34: case 35: case 36: motion.propWordB[index - 33] = n; return 1;
    case 41: objFlags.revivePos.x = f; return 1;
    case 42: objFlags.revivePos.y = f; return 1;
    case 43: objFlags.revivePos.z = f; return 1;
    case 52: {
      if ((kind & 4u) == 0) return 0;
      AttributePair* pairs = GetStatus()->attrs;
      // Old entries for attributes 24 to 26 go first, which removes those whose bit is now clear
      // and frees their pairs. n = 5 then adds 24 and 26, each with value 100; a bit that finds no
      // free pair is dropped.
      for (int32_t p = 0; p < 6; ++p)
        if (pairs[p].attr >= 24 && pairs[p].attr <= 26) pairs[p] = AttributePair{};
      for (int32_t bit = 0; bit < 3; ++bit) {
        if ((n & (1 << bit)) == 0) continue;
        for (int32_t p = 0; p < 6; ++p) {
          if (pairs[p].attr != 0 || pairs[p].value != 0) continue;
          pairs[p] = AttributePair{static_cast<uint8_t>(24 + bit), 100};
          break;
        }
      }
      return 0;
    }
    case 56:
      if (auto* player = dynamic_cast<CPlayer*>(this); player != nullptr && IsPartyChar(*this))
        player->attrOverride = static_cast<uint8_t>(n);
      return 0;
    default: return 0;
  }
}

void CCharMgr::ResetMoveState(int32_t /*flag*/) {
  motion.pushVector = Vec4{};
  motion.moveVector = Vec4{};
  motion.extraVelocity = Vec4{};
  motion.driveVector = Vec4{};
  motion.lastMoveVector = Vec4{};
  motion.currentSpeed = 0.0f;
  // The saved yaw must be restored before the next assignment, which overwrites savedYaw with the
  // current one.
  if (motion.savedYawSet != 0) {
    motion.yaw = motion.savedYaw;
    motion.savedYawSet = 0;
  }
  motion.drawYaw = motion.savedYaw = motion.yaw;
  motion.verticalSpeed = 0.0f;
}

void CCharMgr::UpdateLightPos() {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  const float lift = kind == 1 ? scene->partyEffectScale * 0.75f : 0.75f;
  const Vec4* p = GetPos();
  // The slot is passed on unchecked; Update calls this only when it is not -1.
  scene->pointLights.SetPos(motion.pointLightSlot, p->x, p->y, p->z + lift);
}

void CCharMgr::RunLightFlicker() {
  const CGame* game = GetGame();
  const GameMain* scene = GetGameMain();
  const float hour = game != nullptr ? GetDayHour(*game) : 12.0f;
  const int32_t lightsOn = scene != nullptr ? scene->lightsOn : 0;
  for (int32_t i = 0; motion.lights != nullptr && i < motion.lightCount; ++i)
    UpdateLightWobble(&motion.lights[i], timeScale, hour, lightsOn);
}

int CCharMgr::Jump(float verticalSpeed) {
  // A character already in the air is refused, so a second call before landing leaves its speed
  // alone.
  if (motion.grounded == 0) return 0;
  motion.verticalSpeed = verticalSpeed;
  motion.grounded = 0;
  motion.position.z += 0.2f;
  return 1;
}

void CCharMgr::TurnToDir(float dx, float dy, float rate) {
  const float d = WrapPi(FacingOf(dx, dy) - motion.yaw);
  motion.yaw += d * rate;
  motion.drawYaw = motion.yaw;
}

void CCharMgr::TurnMoveVector() {
  Vec4& v = motion.moveVector;
  if (std::fabs(v.x) + std::fabs(v.y) < 0.00001f) return;
  float d = WrapPi(FacingOf(v.x, v.y) - motion.yaw);
  // The most the direction may turn in this step, in radians. With a limit of 0.1 a difference of
  // -0.8 is cut to -0.1, and the sign is kept.
  const float limit = static_cast<float>(GetFrameStep()) * motion.speedScale * motion.turnSpeed * timeScale;
  if (std::fabs(d) > limit) d = std::copysign(limit, d);
  // z counts towards the length although it is then cleared, so (3, 0, 4) becomes a level movement
  // of length 5.
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // (0, -len) turned about z by -(yaw + d).
  const float a = -(motion.yaw + d);
  v.x = len * std::sin(a);
  v.y = -len * std::cos(a);
  v.z = 0.0f;
  v.w = 0.0f;
}

void CCharMgr::ResetMotion(int32_t force) {
  const bool swimming = kind == 1 && (motion.stateBits & 0x80000u) != 0;
  const char* name;
  // Forcing the reset, or having no weapon drawn, leads straight to the waiting animation.
  // Otherwise ANI_DISARM is started and weaponDrawn stays set here; a swimmer gets the same
  // animation either way.
  if (force != 0 || motion.weaponDrawn == 0) {
    if ((kind & 1u) != 0) motion.weaponDrawn = 0;
    name = swimming ? "ANI_SWIM_S" : "ANI_WAIT";
  } else {
    name = swimming ? "ANI_SWIM_S" : "ANI_DISARM";
  }
  ChangeAnimationByName(name, -1, 1);
}

void CCharMgr::ClearAilments() {
  motion.ailments = AilmentState{};
  motion.stunPoints = 0;
  motion.stunTimers[0] = motion.stunTimers[1] = 0;
  // A swoon ends with its ailment: the character stands again.
  const int32_t current = GetAnimation(-1);
  if (current == cachedAnims[kAnimSwoonS] || current == cachedAnims[kAnimSwoon] || current == cachedAnims[kAnimSwoonE])
    ChangeAnimationByName("ANI_WAIT", -1, 1);
}

int EvalCharSymbol(const char* text, int32_t length, ScriptValue* out, CCharMgr* character) {
  // The symbol is cut to the buffer: a longer one cannot be a name anyway.
  char symbol[256];
  const size_t n = length > 0 ? std::min(static_cast<size_t>(length), sizeof symbol - 1) : 0;
  std::memcpy(symbol, text, n);
  symbol[n] = '\0';
  ScriptBase* context = character->scriptContext;
  const int32_t id = character->ai.settings.scriptHandle;
  const int32_t i = context != nullptr ? context->EvalDefineInt(id, symbol, character) : 0;
  const float f = context != nullptr ? context->EvalDefineFloat(id, symbol, character) : 0.0f;
  // The symbol is evaluated both ways, and the float is kept only if the integer loses something:
  // 2.5 against 2 stays a float, 3.0 against 3 becomes an integer. Without a context the result is
  // integer 0.
  if (std::fabs(f - static_cast<float>(i)) >= 0.0001f)
    out->SetFloat(f);
  else
    out->SetInt(i);
  return 1;
}
