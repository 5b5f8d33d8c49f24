// The knock-back sweep of the action scripts' blast commands.
#include <cmath>

#include "actor/char_mgr.h"

namespace {

constexpr float kBlastPower = 0.70710688f;
constexpr float kHeavyMass = 500.0f;
constexpr int32_t kDamageFront = 15, kKnockDownFront = 19;  // cached "ANI_DAMAGE_F", "ANI_KNOCKDOWN_F"

// Turns the script's group into the kind bits that BlastPush looks for: group 0 takes both bits
// (0x5), groups 1 and 2 take one bit. Another number gives 0, which makes BlastPush return before
// it looks at a character.
uint32_t GroupMask(int32_t group) {
  switch (group) {
    case 0: return 0x5;
    case 1: return 0x1;
    case 2: return 0x4;
    default: return 0;
  }
}

}  // namespace

void CCharMgr::BlastPush(const Vec4& centre, int32_t group, float radius, uint32_t flags, int32_t sizeLimit,
                         int32_t alsoAirborne) {
  const uint32_t mask = GroupMask(group);
  if (mask == 0) return;
  const uint32_t count = GetArrangeObjectCount();
  for (uint32_t i = 0; i < count; ++i) {
    CCharMgr* c = AsCharMgr(GetArrangeObject(i));
    if (c == nullptr || (c->kind & mask) == 0 || c == this) continue;
    if (alsoAirborne == 0 && c->motion.grounded == 0) continue;
    if (c->status.sizeClass > sizeLimit) continue;
    const Vec4& p = *c->GetPos();
    const float dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
    // The axis test turns away far characters before the squares are summed, and also a negative
    // radius, which the squared test below would let through. Both tests are written negated, so a
    // NaN distance is skipped too.
    if (!(std::fabs(dx) < radius && std::fabs(dy) < radius && std::fabs(dz) < radius)) continue;
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (!(d2 < radius * radius)) continue;
    if (!(c->motion.activityLevel > 0.0f) || c->GetParam(2) < 1.0f || c->IsSubPart() != 0) continue;

    // A character on the centre has no direction: no push, the reaction
    // still runs.
    const float length = std::sqrt(d2);
    Vec4 direction = length > 0.0f ? Vec4::Vec4XYZ(dx / length, dy / length, dz / length) : Vec4{};
    float power = kBlastPower;
    int32_t launch = (flags & 0x1) != 0 ? 1 : 0;
    // Later tests win: with 0x20 and 0x80 both set, launch ends as 4.
    if ((flags & 0x20) != 0) launch = 2;
    if ((flags & 0x40) != 0) launch = 3;
    if ((flags & 0x80) != 0) launch = 4;
    if ((flags & 0x2) != 0) {
      power *= 1.3333334f;
    } else if ((flags & (0x100 | 0x8)) != 0) {
      power *= 0.5f;
      if ((flags & 0x10) != 0) power *= 0.1f;
    }
    float flinch = 0.0f;
    // This factor comes on top of the one above: 0x100 alone gives 0.7071 * 0.5 * 0.3, about
    // 0.106, while 0x2 with 0x100 gives 0.7071 * 1.3333 * 0.3, about 0.283.
    if ((flags & 0x100) != 0) {
      power *= 0.3f;
      flinch = 2.0f;
    }
    uint32_t reaction = (flags & 0x4) != 0 ? 2 : (flags & 0x10) != 0 ? 1 : 0;
    if ((flags & 0x800) != 0) {
      reaction = 2;
      if (launch == 2) launch = 5;
    }
    Vec4 push = direction.Scale(power);
    push.w = 0.0f;
    const uint32_t act = c->motion.actFlagsAll;
    if ((act & 0x2000000) != 0) flinch = 1.0f;
    if ((act & 0x4000000) != 0) flinch = 2.0f;
    float knockBack = (act & 0x8000000) != 0 ? 2.0f : (act & 0x1000000) != 0 ? 1.0f : 0.0f;
    const int32_t keepAnim = c->motion.stunTimers[0] != 0.0f ? 1 : 0;
    // This has to stay behind the flag handling, since it overrides flinch, reaction, launch and
    // knockBack whatever the flags chose. The push vector is left as computed.
    if (c->motion.weight >= kHeavyMass || (c->motion.stateBits & 0x1) != 0) {
      flinch = 1.0f;
      reaction = 0;
      launch = 0;
      knockBack = 1.0f;
    }
    c->ReactToHit(nullptr, c->cachedAnims[kDamageFront], c->cachedAnims[kKnockDownFront], reaction, &push, launch,
                  knockBack, flinch, keepAnim, this);
  }
}
