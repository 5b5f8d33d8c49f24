// Horizontal movement: a character's inputs and the pushes others give it
// become two displacements a tick (the push and the velocity), which the
// collision sweep carries out; then the facing turns toward the direction
// of travel. Party characters also slide on slope models and feel magnet
// fields.
#include <algorithm>
#include <cmath>

#include "actor/char_mgr.h"
#include "actor/displacement_lock.h"
#include "actor/move_common.h"
#include "field/collision_mask.h"
#include "actor/player.h"
#include "effect/efx_library.h"
#include "field/group_obj.h"
#include "field/map_record.h"
#include "model/hit_test.h"
#include "model/model_node.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/items/move_services.h"

using namespace move;

namespace {

// The caps are horizontal lengths per tick, applied through CapXY before the time scale and frame
// step multiply in. Each source has its own cap, so together they can still exceed any single one.
constexpr float kSlideCap = 0.75f;
constexpr float kExtraCap = 0.85f;
constexpr float kDriveCap = 0.5f;
constexpr float kSwimDriveCap = 0.25f;
constexpr float kFieldPushCap = 2.0f;
constexpr float kHeavyFactor = 0.45f;
constexpr float kFixedTurnRate = 0.2618f;

bool IsZero(const Vec4& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Scales x and y down to the length when they are longer; z untouched.
void CapXY(Vec4& v, float cap) {
  // Comparing squares means the root and the division happen only for a vector that is too long,
  // so a zero vector never divides. With cap 0.75, (0.9, 1.2) has length 1.5, k is 0.5 and the
  // result is (0.45, 0.6).
  const float sq = v.LengthSq2();
  if (sq > cap * cap) {
    const float k = cap / std::sqrt(sq);
    v.x *= k;
    v.y *= k;
  }
}

// How much of a field push a monster feels by its size class.
float MonsterPushFactor(int16_t sizeClass) {
  // A factor of 0 means the size class ignores field pushes. Besides 2 and up, the default also
  // catches values below -1.
  switch (sizeClass) {
    case -1: return 1.75f;
    case 0: return 1.0f;
    case 1: return 0.3f;
    default: return 0.0f;
  }
}

// A push that no data value may turn into a NaN or an infinity.
Vec4 Finite(const Vec4& v) {
  // One bad component drops the whole vector, not just that component; w is not tested.
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? v : Vec4{};
}

// What the slides of one call leave for the blending after the velocity.
struct SlideState {
  bool slope = false;      // a slope lay under the ground point
  bool continues = false;  // the slide goes on without one
  bool atEntry = false;    // sliding when the move began
  bool landed = false;     // just landed on a slope
  float pushX = 0.0f, pushY = 0.0f;
};

// Updates the sliding bit, slideVelocity and slideStarted from the slope under the last ground
// point, and narrows the steering input during a started slide. It doesn't move the character:
// Move blends slideVelocity into the velocity in step 12, using what is left in out.
void Slide(CPlayer& p, GameMain& scene, SlideState& out) {
  uint32_t& bits = p.motion.stateBits;
  // Read before anything below changes the bit, because step 12 must tell a running slide from one
  // that starts in this call.
  out.atEntry = (bits & kStateSliding) != 0;
  const CollisionGroup& slopes = scene.mapRecord.Group(kGroupCI);
  // Water, floating or a map without slope models ends a slide at once, and no speed is kept for
  // later.
  if ((bits & (kStateInWater | kStateFloat)) != 0 || slopes.count <= 0) {
    bits &= ~kStateSliding;
    p.slideVelocity = Vec4{};
    p.slideStarted = 0;
    return;
  }
  Vec4& slide = p.slideVelocity;
  // Capped before this tick's slope push is added, so the stored slide may exceed the cap by one
  // push until the next call.
  if ((bits & kStateSliding) != 0) CapXY(slide, kSlideCap);

  const bool grounded = p.motion.grounded != 0;
  // Skipping the slope test does not end a slide by itself. The code goes on as if no slope was
  // found, and the branches below decide whether the slide lasts.
  const bool skip = p.actionPhase != 0 || (scene.ActiveFieldItem == kFieldItemDash && scene.dashPower >= 150.0f) ||
                    (scene.game->EventStateBits & 0x1) != 0;
  ModelHit hit{};
  bool found = false;
  if (!skip) {
    // The segment runs from 2 above to 2 below the last ground point, not the current position, so
    // a character in the air is tested against the place where it last stood. The first model hit
    // wins.
    const Vec4& g = p.motion.lastGroundPoint;
    const Vec4 top = Vec4::Vec4XYZ(g.x, g.y, g.z + 2.0f);
    const Vec4 bottom = Vec4::Vec4XYZ(g.x, g.y, g.z - 2.0f);
    for (int32_t i = 0; i < slopes.count && !found; ++i)
      if (ModelNode* model = slopes.models[i])
        found = HitTestModelSegment(model, kCollisionNodes, &bottom, &top, &hit, 0, 1) != 0;
  }

  if (found) {
    Vec4 n = hit.normal;
    n.w = 0.0f;
    n.Normalize3();
    if (n.z < 0.0f) {
      n.x = -n.x;
      n.y = -n.y;
    }
    out.slope = true;
    bits |= kStateSliding;
    // The power makes gentle slopes push very little: n.x = 0.5 gives about 0.039, n.x = 1 gives
    // 0.22. It is taken of the absolute value because a negative base with a fractional exponent
    // yields NaN; copysign then restores the direction.
    out.pushX = std::copysign(0.22f * std::pow(std::fabs(n.x), 2.5f), n.x);
    out.pushY = std::copysign(0.22f * std::pow(std::fabs(n.y), 2.5f), n.y);
    Vec4 last = Vec4::Vec4XYZ(p.motion.lastVelocity.x, p.motion.lastVelocity.y, 0.0f);
    last.Normalize3();
    // On nearly level ground with a slow slide (squared length under 0.2, a speed of about 0.45),
    // steering is released. Otherwise slideStarted is set once the last velocity points down the
    // slope, and the facing snaps downhill only in that tick because slideStarted must still be 0.
    if (n.z > 0.975f && slide.LengthSq3() < 0.2f) {
      p.slideStarted = 0;
    } else if (n.z > 0.0f && Vec3Dot(last, n) > 0.1f && p.slideStarted == 0) {
      p.motion.yaw = p.motion.drawYaw = WrapAngle(kPi - CalcAngle2D(out.pushX, out.pushY));
      p.slideStarted = 1;
    }
    p.slideTilt = TiltTo(n);
    if (grounded) {
      slide.x += out.pushX;
      slide.y += out.pushY;
      slide.z = slide.w = 0.0f;
      // Slide runs before Move copies grounded into prevGrounded, so here prevGrounded is still
      // the value from the previous tick. Moving this call after step 3 would make the two equal
      // and landings would go unnoticed.
      if (p.motion.prevGrounded == 0) {
        // Landing while heading level or downhill keeps the full velocity, since the dot product
        // is at least 0 and k is 1. Heading uphill loses speed: a dot product of -0.5 gives k =
        // 0.25.
        const float k = std::pow(std::min(Vec3Dot(last, n) + 1.0f, 1.0f), 2.0f);
        const Vec4 carried = p.motion.lastVelocity.Scale(k);
        // A started slide keeps most of its own speed and takes half of the landing velocity;
        // otherwise the landing velocity replaces the slide, including the push just added.
        slide = p.slideStarted != 0 ? slide.Scale(0.9f).Add(carried.Scale(0.5f)) : carried;
        slide.z = slide.w = 0.0f;
        out.landed = true;
      }
    } else {
      slide = slide.Scale(p.slideStarted != 0 ? 0.995f : 0.975f);
    }
  } else if (grounded && (bits & kStateSliding) != 0) {
    const Vec4 from = Vec4::Vec4XYZ(p.GetPos()->x, p.GetPos()->y, p.GetPos()->z + 0.5f);
    const Vec4 down = Vec4::Vec4XYZ(0.0f, 0.0f, -1.0f);
    // Grounded with no slope found: a downward ray from 0.5 above the feet decides. If it hits
    // nothing under mask 0x03 the slide fades but goes on; a hit ends it.
    if (scene.TestMapCollision(&from, &down, nullptr, nullptr, 0x03, nullptr) == 0) {
      slide = slide.Scale(0.975f);
      out.continues = true;
    } else {
      bits &= ~kStateSliding;
      slide = Vec4{};
    }
  } else if (!grounded) {
    slide = slide.Scale(0.975f);
    out.continues = (bits & kStateSliding) != 0;
  }

  if ((bits & kStateSliding) == 0) p.slideStarted = 0;
  // In a started slide the input is projected onto the line at right angles to the slide. With a
  // slide along -y, an input of (0.6, -0.8) becomes (0.6, 0), so the player can steer sideways but
  // neither brake nor speed up.
  if (p.slideStarted != 0) {
    Vec4& m = p.motion.moveVector;
    if (!IsZero(m)) {
      // Across the slope only.
      Vec4 side = Vec4::Vec4XYZ(slide.x, slide.y, 0.0f);
      side.Normalize3();
      side.RotateZ(kPi / 2.0f);
      const float along = m.x * side.x + m.y * side.y;
      m = Vec4::Vec4XYZ(side.x * along, side.y * along, 0.0f);
    } else {
      // lastMoveVector has to go too, because step 7 of Move falls back to it when there is no
      // input and would bring back the old steering.
      m = Vec4{};
      p.motion.lastMoveVector = Vec4{};
    }
  }
}

}  // namespace

// Runs one tick for any character; the player pointer is null for those that are not party
// characters, and their slide and tilt steps are skipped. Inputs collect in the motion vectors
// beforehand and are consumed or faded here, so the order of the numbered steps matters.
int CCharMgr::Move(int32_t guest, int32_t /*lastTick*/) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || scene->game == nullptr) return 1;
  CGame* game = scene->game;
  CPlayer* player = AsPlayer(this);
  const auto step = static_cast<float>(GetFrameStep());
  const float ts = timeScale;
  const bool controlled = this == game->ControlledCharacter;
  const bool monster = (kind & kKindMonster) != 0;
  CharMotion& m = motion;
  float* ailment = m.ailments.timers;
  const bool swimmer = player != nullptr && (m.stateBits & kStateSwimming) != 0;

  // 1. Slides.
  SlideState slide{};
  if (player != nullptr) Slide(*player, *scene, slide);

  // 2. Magnet fields pull toward "@MNA_" and push away from "@MSA_".
  if (player != nullptr && scene->ActiveFieldItem == kFieldItemMagnet) {
    // The field is sampled 1 above the feet. Its strength falls with the squared distance: 1.5 at
    // distance 5 and 0 at the sphere's edge at 10. With no contact, that field adds nothing.
    const Vec4 c = Vec4::Vec4XYZ(GetPos()->x, GetPos()->y, GetPos()->z + 1.0f);
    Vec4 sum{};
    const struct {
      uint32_t mask;
      float sign;
    } fields[] = {{0x100, -1.0f}, {0x200, 1.0f}};
    for (const auto& field : fields) {
      Vec4 contact{};
      Vec4 n{};
      if (scene->MapHitSphere(&c, 10.0f, &contact, field.mask, nullptr, &n) == 0) continue;
      const float d2 = c.DistSq3(contact);
      n.Normalize3();
      sum = sum.Add(n.Scale(2.0f * (100.0f - d2) / 100.0f * field.sign));
    }
    sum.w = 0.0f;
    m.fieldPushVector = m.fieldPushVector.Add(sum);
    // The vertical part acts on verticalSpeed directly, while x and y work through fieldPushVector
    // in step 11.5. The character leaves the ground only when the upward speed passes the
    // threshold.
    m.verticalSpeed = std::min(m.verticalSpeed + ts * 0.1f * sum.z, 5.0f);
    if (m.verticalSpeed > ts * 0.098f) m.grounded = 0;
  }

  // 3.
  m.prevGrounded = m.grounded;

  // 4. Stops.
  const bool frozen = ailment[kAilmentFreeze] > 0.0f;
  const bool halted = ailment[kAilmentHalt] > 0.0f || ailment[kAilmentHalt2] > 0.0f;
  const auto clearAll = [&] {
    m.moveVector = m.lastMoveVector = m.pushVector = m.extraVelocity = m.driveVector = m.fieldPushVector = Vec4{};
  };
  // Freeze clears just the movement input, so pushes still shift a frozen character. It is tested
  // first, so a character both frozen and halted keeps its pushes as well.
  if (frozen) {
    m.moveVector = m.lastMoveVector = Vec4{};
  } else if (halted) {
    clearAll();
  }
  if (scene->warpInfo != nullptr || (GetParam(2) < 1.0f && (GetActFlags2() & kAct2MovesDead) == 0)) {
    clearAll();
    if (player != nullptr) player->slideVelocity = player->slideWork = Vec4{};
  }

  const bool grounded = m.grounded != 0;
  // Party characters in an action phase are exempt from the slowdown.
  const bool heavy = ailment[kAilmentHeavy] > 0.0f && !(player != nullptr && player->actionPhase != 0);
  // Despite its name this is the share lost per step: at time scale 1 the drive and extra velocity
  // keep 0.7 on the ground and 0.85 in the air.
  const float keepRate = ts * (grounded ? 0.3f : 0.15f);
  Vec4 velocity{};
  Vec4 push{};
  float v = 0.0f;
  float lateFieldPush = 0.0f;  // a frozen monster's field push goes straight into the displacement

  // Velocity and push stay zero on this path, but the later steps still run: a slide can write the
  // velocity in step 12, and pending displacements are still added before the sweep.
  if ((m.stateBits & kStateNoMove) != 0) {
    // 5. Held in place: only a carrier moves the character.
    m.extraVelocity = m.driveVector = m.pushVector = m.moveVector = Vec4{};
  } else {
    // 6. Target speed.
    float target = player != nullptr ? 1.0f : (m.runFlag != 0 ? m.runMul : m.runThreshold);
    if ((GetActFlags() & 0x1E) != 0 || (monster && m.stunTimers[0] != 0)) m.moveVector = Vec4{};
    // 7.
    const Vec4& mv = m.moveVector;
    // Without input the target drops to 0 but the last direction is used again, so the character
    // brakes along its old course instead of stopping dead. Swimmers get no such direction.
    if (std::fabs(mv.x) + std::fabs(mv.y) + std::fabs(mv.z) < 0.0001f) {
      target = 0.0f;
      if (!swimmer) m.moveVector = m.lastMoveVector;
    } else {
      target *= m.maxSpeed;
    }
    // 8. Current speed.
    float s = m.currentSpeed;
    if (target > s)
      s = std::min(s + step * m.acceleration, target);
    else if (target < s)
      s = std::max(s - step * m.deceleration, target);
    s = std::min(s, GetLayerSpeedCap());
    // currentSpeed carries over to the next tick, so a NaN stored here would never ramp back to a
    // usable speed.
    if (!std::isfinite(s)) s = 0.0f;
    m.currentSpeed = s;

    // 9. Speed.
    v = s * GetLayerSpeedRate();
    // During an event the ramp is bypassed: full speed or nothing.
    if ((game->EventStateBits & kStateEvent) != 0) v = target > 0.0f ? m.maxSpeed : 0.0f;
    if (player != nullptr && (game->EventStateBits & 0x401) == 0) {
      if (player->memberBlock != nullptr) {
        const float armour = scene->GetItemSpeedFactor(player->memberBlock->equipIds[1]);
        if (armour > 1.0f) v *= armour;
      }
      if (scene->speedModifierFlag != 0) v *= scene->speedModifierCount > 0 ? 1.1f : 0.75f;
    }
    Vec4 dir = m.moveVector;
    // A dash ignores the input direction and runs along yaw; forward is (0, -1) turned by -yaw.
    // moveVector itself is kept, so step 16 can still aim the drawn yaw by the input.
    if (controlled && (m.stateBits & kStateDashing) != 0) {
      v *= scene->dashMoveScale;
      dir = Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f);
      dir.RotateZ(-m.yaw);
      m.drawYaw = m.yaw;
    }
    if (!std::isfinite(v)) v = 0.0f;

    // 10. Direction modifiers.
    if (heavy) dir = dir.Scale(kHeavyFactor);
    if (swimmer) {
      // A raised top speed also speeds up swimming, a lowered one doesn't slow it. With maxSpeed
      // at 1.5 times the base and no float bit, the direction scales by 0.1 * 1.5 * 0.5 = 0.075.
      // Bases of 0.1 or less skip the division.
      const float r = m.baseMaxSpeed > 0.1f ? std::max(1.0f, m.maxSpeed / m.baseMaxSpeed) : 1.0f;
      dir = dir.Scale(0.1f * r * ((m.stateBits & kStateFloat) != 0 ? 0.625f : 0.5f));
    }

    // 11.1 Velocity.
    velocity = m.lastVelocity.Scale(grounded ? 0.015f : 0.05f).Add(dir.Scale(0.15f * v));

    // 11.2 Extra velocity.
    Vec4 extra = m.extraVelocity.Scale(0.65f);
    extra.z = 0.0f;
    if (heavy)
      extra = extra.Scale(kHeavyFactor);
    else if (swimmer)
      extra = extra.Scale(0.75f);
    CapXY(extra, kExtraCap);
    velocity = velocity.Add(Finite(extra));

    // 11.3 Drive.
    Vec4& drive = m.driveVector;
    if (std::fabs(drive.x) + std::fabs(drive.y) > 0.0f) {
      Vec4 d = Vec4::Vec4XYZ(drive.x, drive.y, 0.0f);
      if (heavy) d = d.Scale(kHeavyFactor);
      CapXY(d, swimmer ? kSwimDriveCap : kDriveCap);
      velocity = velocity.Add(Finite(d));
      const float k = swimmer ? 0.9f : std::max(0.0f, 1.0f - keepRate);
      // The loss per step grows linearly with the frame step: k = 0.7 leaves 0.7 at step 1 and 0.4
      // at step 2. Remainders under 0.001 snap to zero so the drive really ends.
      drive = drive.Scale(1.0f - (1.0f - k) * step);
      if (std::fabs(drive.x) + std::fabs(drive.y) < 0.001f) drive = Vec4{};
    }

    // 11.4 The extra velocity decays.
    {
      const float k = swimmer ? 0.925f : std::max(0.0f, 1.0f - keepRate);
      Vec4& e = m.extraVelocity;
      e = e.Scale(1.0f - (1.0f - k) * step);
      if (std::fabs(e.x) + std::fabs(e.y) < 0.001f) e = Vec4{};
    }

    // 11.5 Field push.
    Vec4& field = m.fieldPushVector;
    const float fade = std::max(0.0f, 1.0f - ts * 0.15f);
    field.x *= fade;
    field.y *= fade;
    // The vector persists between ticks, so a non-finite value must be cleared here; NaN fails the
    // size comparison and needs its own test. A heavy character doesn't feel the field, but it
    // still fades and is capped.
    if (std::fabs(field.x) + std::fabs(field.y) < 0.001f || !std::isfinite(field.x) || !std::isfinite(field.y)) {
      field = Vec4{};
    } else {
      CapXY(field, kFieldPushCap);
      if (!heavy) {
        if (!monster) {
          velocity.x += field.x;
          velocity.y += field.y;
        } else if (ts == 0.0f) {
          field = field.Scale(0.85f);
          lateFieldPush = MonsterPushFactor(status.sizeClass);
        } else {
          const float k = MonsterPushFactor(status.sizeClass);
          velocity.x += field.x * k;
          velocity.y += field.y * k;
        }
      }
    }

    // 11.6 Pushes of the layers' motions: power value[0], angle value[1],
    // ramp-in extra[0], ramp-out extra[1] ticks.
    for (const AnimLayer& layer : layers) {
      const PushRecord& pr = layer.pushRecord;
      const int32_t n = pr.duration;
      if (n <= 0) continue;
      const float t = pr.elapsed;
      const float power = pr.value[0];
      const auto in = static_cast<float>(pr.extra[0]);
      const auto out = static_cast<float>(pr.extra[1]);
      const auto total = static_cast<float>(n);
      float p = power;
      // The ramp-in takes precedence where both ramps overlap. At t = 1 with a ramp-in of 4, a
      // quarter of the power acts.
      if (t < in) {
        p = power * t / in;
      } else if (out > 0.0f && t > total - out) {
        // A ramp-out as long as the push leaves nothing to divide by: spent.
        p = total - out != 0.0f ? power * std::max(0.0f, (total - t) / (total - out)) : 0.0f;
      }
      Vec4 add = Vec4::Vec4XYZ(0.0f, -p, 0.0f);
      // The angle is relative to the facing: value[1] = 0 with positive power pushes straight
      // ahead.
      add.RotateZ(pr.value[1] - m.yaw);
      velocity = velocity.Add(Finite(add));
    }

    // 11.7 Push.
    push = Vec4::Vec4XYZ(m.pushVector.x * 0.65f, m.pushVector.y * 0.65f, 0.0f);
    if (heavy) push = push.Scale(kHeavyFactor);
    push = Finite(push);
    m.pushVector = m.pushVector.Scale(std::clamp(1.0f - ts * 0.9f, 0.0f, 1.0f));
    if (m.pushVector.LengthSq3() < 0.001f) m.pushVector = Vec4{};
  }

  // 12. Slide blending.
  if (player != nullptr && (slide.slope || slide.continues)) {
    Vec4& sv = player->slideVelocity;
    if (!grounded && std::fabs(sv.x) + std::fabs(sv.y) < 0.001f &&
        std::fabs(slide.pushX) + std::fabs(slide.pushY) < 0.001f) {
      const float k = std::min(sv.LengthSq2() / (kSlideCap * kSlideCap), 1.0f);
      velocity.x = k * sv.x + (1.0f - k) * velocity.x + 0.2f * push.x;
      velocity.y = k * sv.y + (1.0f - k) * velocity.y + 0.2f * push.y;
    } else if (slide.atEntry || slide.landed) {
      // A running slide has inertia and the input merely nudges it: a slide of 0.4 with a velocity
      // of 0.1 and no push becomes 0.39 + 0.0035 = 0.3935. The slide must be updated before
      // velocity is overwritten, as it reads the input's share from there.
      sv.x = sv.x * 0.975f + velocity.x * 0.035f + push.x * 0.2f;
      sv.y = sv.y * 0.975f + velocity.y * 0.035f + push.y * 0.2f;
      velocity.x = sv.x;
      velocity.y = sv.y;
    } else {
      // In the tick a slide begins it is seeded from the current motion, replacing what Slide
      // stored, and the velocity itself stays unchanged.
      sv.x = push.x + velocity.x;
      sv.y = push.y + velocity.y;
    }
  }
  // lastVelocity feeds step 11.1 of the next tick, so a bad value has to be dropped before it is
  // stored.
  velocity = Finite(velocity);
  m.lastVelocity = velocity;
  Vec4 moveDisp = velocity.Scale(ts * step);
  Vec4 pushDisp = push.Scale(ts * step);
  if (lateFieldPush > 0.0f && (m.stateBits & kStateNoMove) == 0) {
    moveDisp.x += m.fieldPushVector.x * lateFieldPush;
    moveDisp.y += m.fieldPushVector.y * lateFieldPush;
  }

  // 13. A carrier effect moves the character with it.
  int32_t retries = 1;
  if (m.ridingIndex >= 0) {
    EfxSlot* carrier = EfxFindBySerial(&game->efx, m.ridingIndex);
    if (carrier != nullptr && carrier->object != nullptr) {
      // Riding replaces both displacements with the gap to a point 1 below the carrier's position,
      // so input and pushes do not count. If the serial no longer finds an object, the ride ends
      // and the normal displacement stands.
      pushDisp = Vec4{};
      moveDisp = carrier->object->position.Sub(*GetPos());
      moveDisp.z -= 1.0f;
      moveDisp.w = 0.0f;
      moveDisp = Finite(moveDisp);
      retries = 0;
    } else {
      m.ridingIndex = -1;
    }
  }

  // 14. Scaling.
  if (player != nullptr) {
    bool partyPresent = false;
    for (const int32_t member : scene->ActiveParty)
      if (member >= 0 && member < kPartyMemberCount && game->partyChars.entries[member].character != nullptr)
        partyPresent = true;
    if (partyPresent) {
      const float f = scene->partyEffectScale;
      // The scale eases between 0 and 1: f = 0.5 gives (0.75 + 0.5) / 2 = 0.625, while 0 and 1 map
      // to themselves.
      const float k = (1.0f - (1.0f - f) * (1.0f - f) + f) / 2.0f;
      moveDisp = moveDisp.Scale(k);
      pushDisp = pushDisp.Scale(k);
    }
  }
  m.yaw = WrapAngle(m.yaw);
  m.drawYaw = WrapAngle(m.drawYaw);
  m.savedYaw = WrapAngle(m.savedYaw);
  if ((m.stateBits & kStateWading) != 0) {
    moveDisp = moveDisp.Scale(0.7f);
    pushDisp = pushDisp.Scale(0.7f);
  }

  // What others pushed or pulled onto the character moves it once, whole.
  pushDisp = pushDisp.Add(TakePendingDisplacement(this));

  // 15. The collision sweep.
  SweepResults sweep{};
  // Pending displacements joined the push after all scaling, so neither time scale, party scale
  // nor wading shortens them. Both sweeps report into the same results, which are read only once
  // both have run.
  MoveSweep(pushDisp, 0, guest, retries, &sweep);
  MoveSweep(moveDisp, 1, guest, retries, &sweep);
  if (player != nullptr) {
    if (sweep.group3) {
      m.grounded = 1;
      player->group3Floor = 1;
    } else {
      player->group3Floor = player->slideStarted != 0 && m.grounded != 0 ? 1 : 0;
    }
    // The tilt Slide set earlier in this tick survives only if a sweep reports one; otherwise the
    // character stands upright again.
    if (!sweep.tiltSet) player->slideTilt = Quat{0.0f, 0.0f, 0.0f, 1.0f};
  }
  if (sweep.settleModel != nullptr) {
    RequestStepEffect(sweep.settleModel, *GetPos());
    m.stateBits |= kStateOnStepModel;
  } else {
    m.stateBits &= ~kStateOnStepModel;
  }

  // 16. Facing follows the drive, else the movement.
  const Vec4& drive = m.driveVector;
  const Vec4& mv = m.moveVector;
  if (m.facingLock == 0) {
    // The drive, already faded in 11.3, wins if its squared length exceeds half that of the
    // movement. For a unit input at v = 1 it must be longer than about 0.71.
    if (std::fabs(drive.x) + std::fabs(drive.y) > 0.001f && drive.LengthSq2() > mv.LengthSq2() * 0.5f * v * v)
      m.drawYaw = WrapAngle(CalcAngle2D(drive.x, drive.y) + kPi);
    else if (v > 0.0001f && std::fabs(mv.x) + std::fabs(mv.y) > 0.001f)
      m.drawYaw = WrapAngle(CalcAngle2D(mv.x, mv.y) + kPi);
  }

  // 17.
  m.lastMoveVector = m.moveVector.Scale(std::max(0.0f, 1.0f - ts * (m.grounded != 0 ? 0.15f : 0.01f)));
  m.moveVector = Vec4{};
  // With the drawn yaw set equal to yaw, step 18 has nothing left to turn unless a slide sets its
  // own target.
  if ((GetActFlags() & 0xE) != 0) m.drawYaw = m.yaw;

  // 18. Turning.
  if (!frozen && !halted) {
    float target = m.drawYaw;
    float rate = step * GetSpeedScale() * m.turnSpeed * ts;
    if (player != nullptr && (m.stateBits & kStateSliding) != 0) {
      target = CalcAngle2D(velocity.x, velocity.y) + kPi;
    } else if ((game->EventStateBits & 0x40) != 0) {
      // This rate ignores the time scale and the character's turn speed.
      rate = step * kFixedTurnRate;
    } else if (controlled && (m.stateBits & kStateDashing) != 0) {
      // The harder the dash, the wider the turns: half power (75) leaves 52.5 percent of the rate,
      // 150 leaves 5 percent.
      rate *= 1.0f - scene->dashPower / 150.0f * 0.95f;
    }
    if (!std::isfinite(rate)) rate = 0.0f;
    // Taking the absolute value keeps the lower bound below the upper one, as std::clamp requires,
    // even if the rate is negative.
    const float d = std::clamp(WrapAngle(target - m.yaw), -std::fabs(rate), std::fabs(rate));
    m.yaw = WrapAngle(m.yaw + d);
  }
  return 1;
}

// Prepares the base move and measures it. Detour steering, the warp reset and object contact come
// first because they may change the state that CCharMgr::Move consumes.
int CPlayer::Move(int32_t guest, int32_t lastTick) {
  GameMain* scene = GetGameMain();
  CGame* game = scene != nullptr ? scene->game : nullptr;
  if (game == nullptr) return CCharMgr::Move(guest, lastTick);
  const auto step = static_cast<float>(GetFrameStep());

  // 1. A detour round an obstacle turns toward its heading.
  if (detourTicks > 0 && game->GameStateWord == 0 && (game->EventStateBits & 0x401) == 0) {
    const float limit = std::fabs(step * GetSpeedScale() * motion.turnSpeed * timeScale);
    const float d = std::clamp(WrapAngle(dodgeYaw - motion.yaw), -limit, limit);
    // A standing character turns its yaw directly. A moving one has its input replaced by a
    // forward vector at the turned heading, and the base move does the turning.
    if (motion.currentSpeed < 0.001f) {
      // The drawn yaw turns along, or the move would turn it back.
      motion.yaw = WrapAngle(motion.yaw + d);
      motion.drawYaw = motion.yaw;
    } else {
      Vec4 dir = Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f);
      dir.RotateZ(-(motion.yaw + d));
      motion.moveVector = dir;
    }
  }
  // 2.
  if (scene->warpInfo != nullptr) ResetMoveState(0);
  // 3.
  GroupObjContact(this);
  // 4.
  const Vec4 before = *GetPos();
  const int result = CCharMgr::Move(guest, lastTick);
  // 5. The leader's walked distance, in hundredths of a unit.
  if (this == game->ControlledCharacter && (game->EventStateBits & 0x401) == 0) {
    // The start position was copied after the object contact and before the base move, so the
    // horizontal distance covers whatever that move did, pushes and rides included.
    const float moved = before.Dist2(*GetPos()) * 100.0f;
    uint32_t& walked = game->flags.words[kWalkedDistanceFlag];
    // Summing in double keeps the addition from wrapping the 32-bit counter before the cap
    // applies. Each tick is rounded on its own: 1.234 units add 123, and 0.004 units add nothing.
    // A non-finite distance leaves the counter as it was.
    const double total = static_cast<double>(walked) + std::nearbyint(static_cast<double>(moved));
    walked = std::isfinite(total) ? static_cast<uint32_t>(std::min(total, static_cast<double>(kWalkedDistanceCap)))
                                  : walked;
    scene->CheckAchievement18();
  }
  return result;
}
