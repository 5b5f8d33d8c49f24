// The two reactions every hit uses: ReactToHit picks the stagger or
// knock-down motion, the launch and slam and the knock-back push;
// PushByHit is the lighter reaction of a guarded or bounced hit.
#include <algorithm>
#include <cmath>

#include "actor/char_mgr.h"
#include "combat/cached_anims.h"
#include "combat/hit_params.h"

namespace {

constexpr uint32_t kReactLaunch = 0x1;
constexpr uint32_t kReactKnockDown = 0x2;
constexpr uint32_t kStateUnshakable = 0x1;
constexpr uint32_t kStateNoLift = 0x3;
constexpr uint32_t kStateAirReacts = 0x80;  // reacts in the air as on the ground
constexpr uint32_t kStateSwimming = 0x80000;
constexpr uint32_t kActResistKnockBack = (1u << 24) | (1u << 27);
constexpr float kLift = 0.2f;

float KnockPower(const HitParams* hit) { return hit != nullptr ? hit->valueG : 1.0f; }

// The attacker's weight against the victim's, to the exponent, within
// 0.25 and 1.1; 1.0 without an attacker or a victim weight.
float WeightRatio(const CCharMgr& victim, const CCharMgr* attacker, float exponent) {
  if (attacker == nullptr || !(victim.motion.weight > 0.0f)) return 1.0f;
  return std::clamp(std::pow(attacker->motion.weight / victim.motion.weight, exponent), 0.25f, 1.1f);
}

void Lift(CCharMgr& c) {
  if ((c.motion.stateBits & kStateNoLift) != 0) return;
  c.motion.position.z += kLift;
  c.motion.grounded = 0;
}

// The launch while airborne: at least the vertical speed the character
// already has.
float AirLaunch(CCharMgr& c, float p) {
  Lift(c);
  return std::max(0.4125f * p, c.motion.verticalSpeed);
}

// The knock-down table: the vertical speed by launch kind, the push scaled
// for kinds 2 and 5 (in the K-is-0 column only) and the lift.
float KnockDown(CCharMgr& c, int32_t launchKind, float p, bool resisted, Vec4* push) {
  const bool airborne = c.motion.grounded == 0;
  switch (launchKind) {
    case 2:
      if (!resisted) *push = push->Scale(0.1f);
      Lift(c);
      return 1.1f * p;
    case 5:
      if (resisted) return 0.3f * p;
      *push = push->Scale(0.01f);
      Lift(c);
      return 1.375f * p;
    case 1: Lift(c); return 0.65f * p;
    case 3: return -1.1f * p;
    case 0:
      if (airborne && (c.motion.stateBits & kStateSwimming) == 0) return AirLaunch(c, p);
      return 0.0f;
    default: return 0.3f * p;
  }
}

}  // namespace

void CCharMgr::ReactToHit(const HitParams* hit, int32_t damageAnim, int32_t knockDownAnim, uint32_t reaction,
                          Vec4* push, int32_t launchKind, float knockBackResist, float flinchResist, int32_t keepAnim,
                          CCharMgr* attacker) {
  CharMotion& m = motion;
  const int32_t cur = GetAnimation(-1);
  const float p = WeightRatio(*this, attacker, 0.65f) * KnockPower(hit);
  float v = 0.0f;
  bool started = false;
  const bool noFlinch = flinchResist == 2.0f;

  // Already down, swooning or dying in the air: no resistance holds.
  float k = knockBackResist;
  const bool fallingDown = m.grounded == 0 && (m.stateBits & kStateAirReacts) == 0 &&
                           (PlaysDeath(*this, cur) || PlaysOneOf(*this, cur, kAnimKnockDownF, 4) ||
                            PlaysOneOf(*this, cur, kAnimSwoonS, 3));
  bool skipLaunch = false;
  if (fallingDown) {
    k = 0.0f;
  } else if (k == 1.0f) {
    skipLaunch = true;
  } else if (k == 2.0f) {
    if ((reaction & (kReactLaunch | kReactKnockDown)) != 0 && !noFlinch)
      k = 0.0f;
    else if (flinchResist != 0.0f)
      skipLaunch = true;
    else
      k = 0.0f;
  }

  if (!skipLaunch && (reaction & kReactKnockDown) == 0) {
    switch (launchKind) {
      case 1:
      case 2:
        v = (launchKind == 1 ? 0.55f : 0.8f) * p;
        m.grounded = 0;
        Lift(*this);
        reaction = kReactLaunch;
        break;
      case 3:
        v = -0.8f * p;
        m.grounded = 0;
        reaction = kReactLaunch;
        break;
      case 0:
        if (m.grounded == 0 && (m.stateBits & kStateSwimming) == 0) {
          v = AirLaunch(*this, p);
          reaction = kReactLaunch;
        }
        break;
      default: v = 0.3f * p; break;
    }
  }

  // A reaction's act flags go with its animation: a kind that lacks it
  // would never clear them. One that has it takes them also when a stronger
  // animation holds the request back, so that the hit still counts (a
  // monster wakes). A death animation keeps playing and takes them.
  const bool dying = PlaysDeath(*this, cur);
  const bool knockDownKnown = dying || AnimEntry(knockDownAnim) != nullptr;
  bool blend = false;  // on to the push blend (step 9), else to the vertical speed
  if (keepAnim != 0) {
    SetActFlag(-1, 0x6);
    if ((reaction & kReactKnockDown) == 0) {
      blend = k == 0.0f;
    } else if (k != 0.0f) {
      v = KnockDown(*this, launchKind, p, true, push);
    } else {
      if (!noFlinch) SetActFlag(-1, 0xe);
      v = KnockDown(*this, launchKind, p, false, push);
      blend = true;
    }
  } else if ((reaction & kReactKnockDown) != 0) {
    if (!noFlinch) {
      m.moveVector = Vec4{};
      if (!dying) started = ChangeAnimation(knockDownAnim, -1, 1) > 0;
    }
    if (k == 0.0f) {
      m.grounded = 0;
      if (!noFlinch && knockDownKnown) SetActFlag(-1, 0xe);
      v = KnockDown(*this, launchKind, p, false, push);
      blend = true;
    }
  } else {
    if ((reaction & kReactLaunch) != 0) {
      if (!noFlinch) {
        m.moveVector = Vec4{};
        if (!dying) started = ChangeAnimation(knockDownAnim, -1, 1) > 0;
        if (knockDownKnown) SetActFlag(-1, 0x6);
      }
    } else if (flinchResist == 0.0f) {
      m.moveVector = Vec4{};
      if (!dying) {
        // A stagger in the middle of one starts it over.
        const int32_t layer0 = GetAnimation(0);
        started = PlaysOneOf(*this, layer0, kAnimDamageF, 4) ? ChangeAnimation(damageAnim, -1, 1) > 0
                                                               : RequestAnimation(damageAnim, -1, 1) > 0;
      }
      if (dying || AnimEntry(damageAnim) != nullptr) SetActFlag(-1, 0x2);
    }
    blend = k == 0.0f;
  }

  if (blend) {
    if (launchKind == 2 || launchKind == 3) {
      *push = push->Scale(0.75f);
      m.grounded = 0;
    }
    if ((m.stateBits & kStateUnshakable) == 0) {
      Vec4& b = m.extraVelocity;
      const float lb = std::hypot(b.x, b.y);
      const float ld = std::hypot(push->x, push->y);
      const float most = std::max(lb, ld);
      const float x = (b.x + push->x) * 0.5f;
      const float y = (b.y + push->y) * 0.5f;
      const float l = std::hypot(x, y);
      if (l >= 0.01f) {
        b.x = x * most / l;
        b.y = y * most / l;
      } else {
        b.x = b.y = 0.0f;
      }
    }
  }

  if (v != 0.0f) {
    float& vs = m.verticalSpeed;
    vs = v < 0.0f || v > vs ? v : vs + 0.01f * v;
  }
  if (started && kind == 4) RunActionScript(timeScale, timeScale, -1);
}

void CCharMgr::PushByHit(const HitParams* hit, int8_t /*ignored*/, Vec4* push, int32_t launchKind,
                         CCharMgr* attacker) {
  CharMotion& m = motion;
  const bool held = IsBusy() != 0 || (m.stateBits & kStateUnshakable) != 0 || (GetActFlags() & kActResistKnockBack) != 0;
  if (!held) {
    const float p = WeightRatio(*this, attacker, 0.5f) * KnockPower(hit);
    switch (launchKind) {
      case 1:
        m.grounded = 0;
        m.verticalSpeed += 0.1375f * p;
        break;
      case 2:
        m.grounded = 0;
        m.verticalSpeed += 0.2f * p;
        break;
      case 5:
        *push = push->Scale(0.01f);
        m.verticalSpeed += 0.275f * p;
        Lift(*this);
        break;
      case 3:
        m.grounded = 0;
        m.verticalSpeed -= 0.1375f * p;
        break;
      case 0: break;
      default: m.verticalSpeed *= 0.5f; break;
    }
    m.pushVector = m.pushVector.Add(*push);
  }
  SetActFlag(-1, 0x1);
}
