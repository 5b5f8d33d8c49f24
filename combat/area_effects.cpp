// The map's event-box areas acting on a party character once a tick, by
// the area's kind: poison ground, invisible floors, damage traps, updrafts,
// currents, pulls and lightning zones; then water (wading splashes, breath
// and drowning, bubbles, the swimming lift) and a fall out of the world.
#include <algorithm>
#include <cmath>

#include "actor/player.h"
#include "combat/cached_anims.h"
#include "combat/area_params.h"
#include "core/math/math_constants.h"
#include "core/table/number.h"
#include "effect/efx_library.h"
#include "effect/ripple.h"
#include "field/event_box.h"
#include "field/event_node.h"
#include "menu/memory_battle.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

// Area kinds.
constexpr int32_t kAreaPoison = 5;
constexpr int32_t kAreaFloor = 6;
constexpr int32_t kAreaTrap = 7;
constexpr int32_t kAreaUpdraft = 8;
constexpr int32_t kAreaCurrent = 9;
constexpr int32_t kAreaPull = 10;
constexpr int32_t kAreaLightning = 13;
constexpr int32_t kAreaLightningShown = 14;
// Size of the table of kinds met in a pass; a new kind must stay below it or its boxes are
// skipped.
constexpr int32_t kAreaKinds = 15;

// State bits the pass writes.
constexpr uint32_t kStateSwimming = 0x00080000;
constexpr uint32_t kStateInWater = 0x02000000;
constexpr uint32_t kStateSubmerged = 0x04000000;
constexpr uint32_t kStateAreaFloor = 0x08000000;

// Play flags.
constexpr uint32_t kPlayHeld = 0x1;
constexpr uint32_t kPlayDashing = 0x20;
constexpr uint32_t kPlayFraming = 0x400;

// No poison ground and no drowning on this map.
constexpr int32_t kMapNoPoison = 738;

constexpr float kPartyHpCap = 9999.0f;
constexpr float kNumberScale = 1.143f;
constexpr float kFollowerNumberScale = 0.74295f;
constexpr int32_t kPoisonMarker = 10;
constexpr int32_t kDrownMarker = 2;

constexpr float kDegree = 0.0174533f;
// Turns the whole numbers of a label into speeds: an "M" of 200 gives a limit of 1.0.
constexpr float kParamScale = 0.005f;
constexpr float kGravity = 0.098f;

constexpr int32_t kLightningPeriod = 64;
constexpr int32_t kLightningEffect = 9611000;
constexpr float kLightningDamage = 99999.0f;
constexpr int32_t kReactionStagger = 0;
constexpr int32_t kReactionNone = -1;
constexpr int32_t kReactionKnockDown = 5;
constexpr int32_t kScaleByDifficulty = 0;
constexpr int32_t kScaleNone = 2;

constexpr float kDrownAt = 240.0f;
constexpr float kBubblesFastAt = 210.0f;
constexpr float kBreathRecovery = 3.0f;
constexpr float kFallOutHeight = -200.0f;

// The walk among the cached animations.
constexpr int32_t kCachedWalk = 7;

// The HP ceiling poison, drowning and traps take their share of; the
// current HP is lowered under it.
float HpCap(CPlayer& c) {
  // Not a plain query: it also lowers the current HP to the sum. That happens before the party's
  // cap of 9999, which bounds only the value returned.
  float cap = c.GetParam(30);
  if (IsMemoryBattle() == 0) cap += c.GetParam(33);
  c.status.hp = std::min(c.status.hp, cap);
  return c.kind == 1 ? std::min(cap, kPartyHpCap) : cap;
}

void StartDeathIfDown(CPlayer& c, CGame& game) {
  if (c.GetParam(2) >= 1.0f) return;
  // Effects are stopped even when a death animation already plays; only the animation and the move
  // state are left alone then.
  EfxStopByOwner(&game.efx, &c, 0, 1);
  if (PlaysDeath(c, c.GetAnimation(-1))) return;
  c.ChangeAnimationByName("ANI_DEAD", -1, 1);
  c.ResetMoveState(0);
}

// A loss of HP over time with its number every 10 whole ticks.
void Drain(CPlayer& c, CGame& game, GameMain& scene, float share, int32_t marker) {
  // The share is lost over 30 ticks: a ceiling of 3000 with a share of 0.5 costs 50 at a time step
  // of 1. At least 1 is taken per call, however small the share.
  const float dmg = std::max(1.0f, HpCap(c) * share / 30.0f * scene.FieldTimeStep);
  c.AddHP(-dmg, 1, nullptr);
  StartDeathIfDown(c, game);
  // The number stands for ten such losses, so 50 per tick is shown as 500. It is drawn from the
  // current loss, not from a running total.
  if (game.time.WholeTickCount % 10 == 0) {
    const float scale = game.ControlledCharacter == &c ? kNumberScale : kFollowerNumberScale;
    scene.AddTimedMarker(marker, std::max(1, RoundToInt(dmg * 10.0f)), 0.0f, 0.0f, 0.5f, scale, c.GetPos(), &c,
                         c.motion.shadowSize, 1.0f, 1.0f, 1.0f);
  }
}

void LimitLength(Vec4& push, float limit) {
  // Both parts shrink by the same factor, so the direction is kept: (3, 4) under a limit of 1
  // becomes (0.6, 0.8).
  const float length = std::sqrt(push.x * push.x + push.y * push.y);
  if (length > limit && length > 0.0f) {
    push.x *= limit / length;
    push.y *= limit / length;
  }
}

// "M" and "A" of a current or a pull, scaled; 1.0 and 0.1 when absent.
void PushLimits(const AreaParams& params, float* limit, float* accel) {
  *limit = params.Float('M', limit) ? *limit * kParamScale : 1.0f;
  *accel = params.Float('A', accel) ? *accel * kParamScale : 0.1f;
}

Vec4 NodePosition(const ModelNode& node) {
  Vec4 at{};
  node.m_world.GetTranslation(at);
  return at;
}

void SpawnRipple(const Vec4& at, int32_t kind) { RippleSpawn(&at, kind, 0); }

}  // namespace

// The boxes are walked first and set pushes, floor and lightning zone; lightning, water and the
// two closing checks then use what was gathered. Damage needs allowed, and mostly not busy as
// well, whereas the water state and the area floor are kept up even without them.
void CPlayer::ApplyAreaEffects(int32_t flag) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) return;
  const Vec4 p = *GetPos();
  // Raised by the collision size, so a sphere of that radius around it rests on the character's
  // position.
  const Vec4 testPoint = Vec4::Vec4XYZ(p.x, p.y, p.z + motion.mapCollisionSize);
  surroundings = 0;
  const bool controlled = game->ControlledCharacter == this;
  const bool busy = scene->DamageHold != 0 || (controlled && actionPhase != 0);
  const uint32_t play = game->EventStateBits;
  // A flag of 1 lets the pass act in spite of the held bit, but not in spite of the framing bit,
  // which stops party characters in any case.
  const bool allowed = game->GameStateWord == 0 && ((play & kPlayHeld) == 0 || flag == 1) &&
                       !((play & kPlayFraming) != 0 && kind == 1);
  if (!allowed && motion.drawColour.w < 0.5f) return;
  const bool safeMap = scene->mapNumber == kMapNoPoison;
  const bool wholeTick = game->time.WholeTickFlag != 0;
  const float step = static_cast<float>(GetFrameStep());
  const int32_t tick = TruncToInt(game->GameTickClock());

  // 2. One area per kind per pass.
  bool met[kAreaKinds] = {};
  // Which lightning kinds were met: 0 neither, -1 only kind 13, 1 only kind 14, 2 both. The two
  // cases below reach 2 in either order.
  int32_t zone = 0;
  const ModelNode* strikeNode = nullptr;
  EvBox& boxes = scene->evBox;
  // Each search resumes one past the last hit, so every overlapping box is seen once.
  for (int32_t idx = boxes.HitTest(-1, 0, &testPoint, motion.mapCollisionSize); idx != -1;
       idx = boxes.HitTest(-1, idx + 1, &testPoint, motion.mapCollisionSize)) {
    const EventBoxRecord* box = boxes.GetBox(idx);
    // The kind is checked before it indexes the table. Where two boxes of a kind overlap, the
    // first one found decides and the other's label is not read.
    if (box == nullptr || box->kind < 0 || box->kind >= kAreaKinds || met[box->kind]) continue;
    met[box->kind] = true;
    const AreaParams params(box->label);
    const Vec4 centre = Vec4::Vec4XYZ(box->centre[0], box->centre[1], box->centre[2]);
    switch (box->kind) {
      case kAreaPoison:
        if (!safeMap && !busy && allowed && wholeTick) {
          Drain(*this, *game, *scene, 0.5f, kPoisonMarker);
          // The ground also leaves the poison ailment behind, renewed on each whole tick to
          // between 1800 and 2699, so it outlasts the area.
          motion.ailments.timers[kAilmentPoison] = static_cast<float>(1800 + crt::rand() % 900);
        }
        break;
      case kAreaFloor:
        // The floor height is the top of the box as measured from its centre value; the bit tells
        // that the height is valid.
        areaFloorHeight = box->centre[2] + box->height;
        motion.stateBits |= kStateAreaFloor;
        break;
      case kAreaTrap: {
        // Traps work on the controlled character only, and not again until the cooldown has run
        // out.
        if (!allowed || busy || trapCooldown > 0.0f || !controlled) break;
        int32_t damage = 0;
        int32_t scaling = 0;
        int32_t interval = 0;
        params.Int('D', &damage);
        params.Int('M', &scaling);
        params.Int('I', &interval);
        // Set before the damage is looked at, so a trap without damage starts its interval too.
        trapCooldown = static_cast<float>(interval);
        if (damage > 0) {
          const float cap = HpCap(*this);
          // The damage is a percentage: 5 with a ceiling of 2000 is 100, which ApplyDamage then
          // scales by difficulty. The box centre is the source, so the push leads away from it.
          ApplyDamage(centre, p, cap * 0.01f * static_cast<float>(damage),
                      scaling != 0 ? kReactionStagger : kReactionNone, kScaleByDifficulty);
          StartDeathIfDown(*this, *game);
        }
        break;
      }
      case kAreaUpdraft: {
        if (!allowed) break;
        const int32_t n = params.WholeInt();
        // The threshold of 20 is where the lift matches gravity: 20 * 0.0049 = 0.098. From there
        // on a standing character is taken off the ground and raised a little to start the rise.
        if (n >= 20 && motion.grounded != 0) {
          motion.verticalSpeed = 0.0f;
          motion.grounded = 0;
          GetPos()->z += 0.15f;
        }
        float lift = static_cast<float>(n) * 0.0049f;
        // A fall is braked harder. At 10 the lift is 0.049, and a quarter of the 0.049 missing to
        // gravity is added, giving 0.06125.
        if (motion.verticalSpeed < 0.0f) lift += std::fabs(kGravity - lift) * (n >= 20 ? 0.75f : 0.25f);
        motion.verticalSpeed = std::min(motion.verticalSpeed + PartyDrawScale() * lift * step, 5.0f);
        break;
      }
      case kAreaCurrent: {
        if (!allowed) break;
        float heading = 0.0f;
        params.Float('R', &heading);
        float limit = 0.0f;
        float accel = 0.0f;
        PushLimits(params, &limit, &accel);
        // Heading 0 points along negative y, and the label's degrees turn it from there.
        Vec4 add = Vec4::Vec4XYZ(0.0f, -accel, 0.0f);
        add.RotateZ(heading * kDegree);
        motion.fieldPushVector.x += add.x;
        motion.fieldPushVector.y += add.y;
        // The limit applies to the whole accumulated push, not just to this step's share, so it
        // builds up to a steady speed.
        LimitLength(motion.fieldPushVector, limit);
        break;
      }
      case kAreaPull: {
        if (!allowed) break;
        float limit = 0.0f;
        float accel = 0.0f;
        PushLimits(params, &limit, &accel);
        // The box centre is the target unless the label quotes the name of a map node that exists.
        Vec4 target = centre;
        char name[33];
        if (params.QuotedName(name, sizeof name))
          if (const ModelNode* node = FindMapModelNode(name); node != nullptr) target = NodePosition(*node);
        Vec4 d = Vec4::Vec4XYZ(target.x - p.x, target.y - p.y, 0.0f);
        if (d.x != 0.0f && d.y != 0.0f) {
          const float length = std::sqrt(d.x * d.x + d.y * d.y);
          d.x /= length;
          d.y /= length;
          Vec4& push = motion.fieldPushVector;
          // A push that still leads away from the target is turned around with half as much
          // acceleration again.
          const float k = push.x * d.x + push.y * d.y < 0.0f ? accel * 1.5f : accel;
          push.x += d.x * k;
          push.y += d.y * k;
          LimitLength(push, limit);
        }
        break;
      }
      case kAreaLightning:
        if (zone == 0)
          zone = -1;
        else if (zone == 1)
          zone = 2;
        break;
      case kAreaLightningShown:
        zone = zone == -1 ? 2 : (zone != 2 ? 1 : zone);
        if (!params.Empty())
          if (const ModelNode* node = FindMapModelNode(params.Text()); node != nullptr) strikeNode = node;
        break;
      default: break;
    }
  }

  // 10. Lightning.
  if (controlled && tick % kLightningPeriod == 0) {
    // Kind 13 alone strikes every active party member, not just the controlled one; together with
    // kind 14 the strike is only shown and hurts nobody.
    if (zone == -1) {
      for (const int32_t member : scene->ActiveParty) {
        if (member < 0 || member >= kPcCount) continue;
        CCharMgr* c = game->partyChars.entries[member].character;
        if (c == nullptr) continue;
        const Vec4 at = *c->GetPos();
        const Vec4 raised = Vec4::Vec4XYZ(at.x, at.y, at.z + 1.0f);
        scene->RequestEffect(kLightningEffect, &raised, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
        // The victim's own position is the source, so ApplyDamage finds no direction and the hit
        // counts as frontal. The mode leaves out the difficulty scale.
        c->ApplyDamage(at, at, kLightningDamage, kReactionKnockDown, kScaleNone);
      }
    } else if (zone == 2) {
      Vec4 at{};
      if (strikeNode != nullptr) {
        at = NodePosition(*strikeNode);
        at.z += 3.0f;
      } else {
        // Without a node the strike falls beside the character. With both random values at 0.5 it
        // lands 4.5 away along x with no turn, and the coin toss below mirrors it to the other
        // side.
        Vec4 off = Vec4::Vec4XYZ(-3.0f - 3.0f * RandFloat(), 0.0f, 0.0f);
        off.RotateZ((RandFloat() - 0.5f) * kPi * 0.5f);
        if ((crt::rand() & 4) != 0) off.x = -off.x;
        at = Vec4::Vec4XYZ(p.x + off.x, p.y + off.y, p.z);
      }
      scene->RequestEffect(kLightningEffect, &at, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr);
    }
  }

  // 11. Water.
  const float surface = scene->GetGroundHeight(&p);
  waterSurface = surface;
  const auto recover = [this] { breathTicks = std::max(0.0f, breathTicks - kBreathRecovery); };
  // On dry ground all three water bits are dropped together, which ends swimming without the
  // slowing done further down.
  if (surface <= p.z) {
    recover();
    motion.stateBits &= ~(kStateInWater | kStateSubmerged | kStateSwimming);
  } else {
    Vec4 head = testPoint;
    // The head decides between wading and being submerged; without a head node the raised test
    // point stands in.
    if (xform.headNode != nullptr) head = NodePosition(*xform.headNode);
    const bool submerged = surface > head.z;
    if (!submerged) {
      recover();
      motion.stateBits &= ~kStateSubmerged;
      const int32_t playing = GetAnimation(-1);
      if (playing != cachedAnims[kAnimWait] || cachedAnims[kAnimWait] < 0) {
        // Ticks between ripples: 27 for the swim animation or a held dash, 9 for the walk, 4 for
        // other movement. While the wait animation plays, none appear.
        int32_t k = 4;
        if ((playerAnims[kPlayerAnimSwimS] >= 0 && playing == playerAnims[kPlayerAnimSwimS]) ||
            (play & (kPlayDashing | kPlayHeld)) == (kPlayDashing | kPlayHeld))
          k = 27;
        else if (cachedAnims[kCachedWalk] >= 0 && playing == cachedAnims[kCachedWalk])
          k = 9;
        if (wholeTickFlag != 0.0f && wholeTicks % k == 0) SpawnRipple(Vec4::Vec4XYZ(p.x, p.y, surface), 0);
      }
    } else {
      if (!busy && allowed) {
        if (safeMap) {
          recover();
        } else if (breathTicks >= kDrownAt) {
          // Once breath is used up, a tenth of the HP ceiling goes per 30 ticks, but only for the
          // controlled character; the others run out of breath without loss.
          if (controlled && wholeTick) Drain(*this, *game, *scene, 0.1f, kDrownMarker);
        } else if ((play & (kPlayHeld | kPlayFraming)) == 0) {
          // At a step of 1, breath lasts 240 passes under water. Recovery takes 3 per pass, so a
          // full return needs 80.
          breathTicks += step;
        }
      }
      motion.stateBits |= kStateSubmerged;
      if (allowed && !safeMap) {
        const int32_t phase = tick % 64;
        // Near drowning the bubbles come in bursts: in 64 ticks there are 12 chances during the
        // first 24 and 5 in the rest, against 8 normally. Each chance succeeds three times in
        // four.
        const bool due = breathTicks >= kBubblesFastAt ? (phase < 24 ? tick % 2 == 0 : tick % 8 == 0) : tick % 8 == 0;
        if (due && crt::rand() % 1000 < 750) SpawnRipple(head, crt::rand() % 1000 < 300 ? 6 : 5);
      } else if (tick % 16 == 0 && crt::rand() % 1000 < 250) {
        SpawnRipple(head, 5);
      }
    }
    motion.stateBits |= kStateInWater;

    // The swimming lift.
    const float level = p.z + swimDepth;
    const bool swimming = (motion.stateBits & kStateSwimming) != 0;
    const float driftShare = (motion.stateBits & kStateSubmerged) != 0 ? 0.02f : 0.0125f;
    const Vec4 velocity = motion.lastVelocity;
    if (surface > level) {
      if (!swimming) {
        // Given once, on the pass that enters deep water, because the swimming bit is set right
        // after. Later passes add only the much smaller drift.
        float k = 0.7f * step;
        if (controlled && scene->LeaderLiftBoost > 0.0f) k *= scene->LeaderLiftBoostFactor;
        motion.extraVelocity = motion.extraVelocity.Add(velocity.Scale(k));
      } else {
        motion.driveVector = motion.driveVector.Add(velocity.Scale(driftShare * step));
      }
      motion.stateBits |= kStateSwimming;
    } else if (swimming && motion.grounded == 0) {
      motion.driveVector = motion.driveVector.Add(velocity.Scale(driftShare * step));
    } else if (swimming) {
      // Standing in shallower water ends the swim: most of the drive is taken away, and the bit is
      // cleared so that the next deep step counts as a new entry.
      motion.driveVector = motion.driveVector.Scale(0.1f);
      motion.stateBits &= ~kStateSwimming;
    }
  }

  // 12. The area floor holds only while an area of it is met.
  if (!met[kAreaFloor] && (motion.stateBits & kStateAreaFloor) != 0) {
    motion.stateBits &= ~kStateAreaFloor;
    // The character was resting on the area floor, so it is no longer grounded once that floor is
    // gone and can fall.
    motion.grounded = 0;
  }

  // 13. Out of the world.
  if (allowed && GetPos()->z < kFallOutHeight) AddHP(-99999.0f, 1, nullptr);
}
