// The collision stage of the horizontal move: a sphere of the character's
// map collision size is swept from its position toward the target, lifted
// so that it climbs steps; a blocked way is tried again turned left and
// right by growing angles; a free target settles onto the floor and is
// tested against other characters. "@CD_" surfaces turn the rest of the
// motion along them, and a follower that keeps running into walls steps
// back and turns away.
#include <algorithm>
#include <cmath>

#include "actor/char_mgr.h"
#include "actor/move_common.h"
#include "actor/player.h"
#include "core/table/number.h"
#include "field/group_obj.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "shell/frame_step.h"

using namespace move;

namespace {

constexpr float kNarrowStep = 0.3927f;  // the controlled character's retry angle
constexpr float kWideStep = 0.7854f;
constexpr float kFineStep = 0.2618f;
constexpr uint8_t kWallCounterCap = 120;
constexpr float kFloorClearance = 0.035f;

// The bump sway of a follower: 3 for each retry, 5 when every attempt
// failed.
constexpr float kRetryStuck = 3.0f;
constexpr float kBlockedStuck = 5.0f;
constexpr float kStuckFlagAt = 60.0f;
constexpr float kStuckCap = 145.0f;
constexpr float kStuckAfterStep = 72.0f;
constexpr int32_t kStepBackSound = 23;
// An act flag under which a follower does not step back.
constexpr uint32_t kActKeepsPlace = 0x40;

Vec4 Raised(const Vec4& v, float dz) { return Vec4::Vec4XYZ(v.x, v.y, v.z + dz); }

// A follower that keeps running into walls steps back and turns away.
void StepBack(CPlayer& p, int32_t guest, float increment) {
  if (!HeldLongEnough(p, static_cast<float>(GetFrameStep()) * increment)) return;
  // A step back refused here loses nothing: the count waits at its cap, so the first later call
  // without guest 0, swimming or the flag takes it.
  if (guest == 0 || (p.motion.stateBits & kStateSwimming) != 0 || (p.GetActFlags() & kActKeepsPlace) != 0) return;
  StepBackAndTurn(p);
}

}  // namespace

namespace move {

// The comparison with the cap is strict. Adding 5 a call from 0, the 29th call reaches 145 and is
// not due, the 30th reaches 150, is cut back to 145 and is due, as is each call after it.
bool HeldLongEnough(CPlayer& p, float add) {
  p.swayTime += add;
  if (p.swayTime > kStuckFlagAt) p.swayOn = 1;
  if (!(p.swayTime > kStuckCap)) return false;
  p.swayTime = kStuckCap;
  return true;
}

void StepBackAndTurn(CPlayer& p) {
  // 72 is already past the sway threshold of 60, so the sway goes on at the next hit, and the next
  // step back needs only 74 more instead of the whole count.
  p.swayTime = kStuckAfterStep;
  const int32_t pick = crt::rand() % 4;
  if (CGame* game = GetGame()) game->soundTable.PlaySEOrVoiceAt(kStepBackSound, &p.GetPos()->x, 100, 0, 0, 0, 1.0f, 0);
  p.ChangeAnimationByName("ANI_STEP_B", -1, 1);
  float turn;
  // One pick in four turns almost straight back, pi give or take 0.4. The others turn short of or
  // past pi by 0.9 to 1.2, on the side sideWord chooses, and also start avoidTimer at 60 to 119.
  if (pick == 0) {
    turn = kPi - 0.4f + 0.8f * RandFloat();
  } else {
    turn = p.sideWord != 0 ? kPi - 0.9f - 0.3f * RandFloat() : kPi + 0.9f + 0.3f * RandFloat();
    p.avoidTimer = 60.0f + static_cast<float>(crt::rand() % 60);
  }
  p.motion.actFlagsAll |= kActStepBack;
  p.layers[0].actFlags |= kActStepBack;
  p.layers[1].actFlags |= kActStepBack;
  p.motion.drawYaw = p.motion.yaw;
  // The target is an absolute yaw and is not wrapped here: yaw 1.0 with a turn of pi gives about
  // 4.14.
  p.turnTargetYaw = p.motion.yaw + turn;
}

}  // namespace move

// Finds a reachable target for the displacement and moves there in one SetPosV at the end; a way
// out before that leaves the character where it was, apart from the small slide nudge or a warp by
// ProbeFloor. The caller must pass a valid results, since it is written without a test, and what a
// rejected attempt wrote there stays.
void CCharMgr::MoveSweep(const Vec4& displacement, int32_t index, int32_t guest, int32_t retries,
                         SweepResults* results) {
  const Vec4& d = displacement;
  // Leaving this early also leaves wallCounter and the sway count alone, so standing still neither
  // clears nor feeds them.
  if (std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) <= 0.0001f) return;
  GameMain* scene = GetGameMain();
  if (scene == nullptr || scene->game == nullptr) return;
  CGame* game = scene->game;
  CPlayer* player = AsPlayer(this);
  const bool controlled = this == game->ControlledCharacter;
  // Only a living party character that the player does not control builds up the sway count; for
  // the others this stays null.
  CPlayer* follower = player != nullptr && !controlled && GetParam(2) >= 1.0f ? player : nullptr;
  const Vec4 pos0 = *GetPos();
  const float len = d.Length3();
  const float r = motion.mapCollisionSize;
  const uint32_t bits = motion.stateBits;
  const uint32_t act = GetActFlags();
  const bool wading = (bits & kStateWading) != 0;

  Vec4 target{};
  Vec4 sweepEnd{};
  // Without collision the whole displacement is taken and the wall counter is not touched.
  // sweepEnd must still be set, because the carrier test at the end starts from it.
  if ((bits & (kStateNoCollision | kStateKeepHeight)) != 0) {
    target = pos0.Add(d);
    sweepEnd = Raised(target, r + 0.1f);
  } else {
    float angleStep = controlled ? kNarrowStep : kWideStep;
    // The loop stops below the limit, so 2 means the straight attempt alone, 6 means five attempts
    // and 8 means seven.
    int32_t limit = 2;
    if (retries != 0 && (act & kActNoRetries) == 0) {
      limit = controlled ? 8 : 6;
      if ((act & kActFineRetries) != 0) {
        angleStep = kFineStep;
        limit = 12;
      }
    }
    const uint32_t mask = MoveCollisionMask(kMoveMaskBase, true, true);
    // The 0.35 floor rules for short moves: a length of 0.5 gives 0.2 and so 0.35, a length of 1
    // gives 0.4. When wading the length must pass 5 before it counts.
    const float climb = std::max(len * (wading ? 0.07f : 0.4f), 0.35f);
    const bool flyingOrHeld = (bits & (kStateFlying | kStateHeld)) != 0 || (act & kActNoGravity) != 0;
    bool accepted = false;
    bool firstAccepted = false;
    ModelNode* blockModel = nullptr;

    for (int32_t k = 1; k < limit && !accepted; ++k) {
      if (k > 1 && follower != nullptr) StepBack(*follower, guest, kRetryStuck);
      Vec4 turned = d;
      // Integer division pairs the attempts: k = 1 gives 0, k = 2 and 3 give one step with
      // opposite signs, k = 4 and 5 give two.
      const float angle = static_cast<float>(k / 2) * angleStep;
      turned.RotateZ((k & 1) != 0 ? angle : -angle);
      Vec4 t = pos0.Add(turned);
      t.w = pos0.w;
      if (kind == kKindParty && GroupObjHitTest(this, &t) != 0) continue;

      // The sphere's underside starts 0.1 above the position and ends higher by the climb. With a
      // climb of 0.35 it rises from 0.1 to 0.45, which carries it over a low step that a level
      // sweep would hit.
      const Vec4 from = Raised(pos0, r + 0.1f);
      Vec4 end = Raised(t, r + 0.1f + climb);
      ModelNode* hitModel = nullptr;
      Vec4 hitPoint{};
      Vec4 normal{};
      const int32_t swept = scene->MapHitCapsule(&from, &end, r, this, mask, &hitModel, &hitPoint, &normal, retries);

      if (swept == 3) {
        // Wall running: what is left of the motion follows the surface.
        end.z -= climb;
        results->group3 = true;
        Vec4 dir = end.Sub(from).Scale(len > 0.0f ? 1.0f / len : 0.0f);
        dir.w = 0.0f;
        // The part of the way up to the contact, measured along the direction of motion. Pushing
        // it out along the normal by the radius and 0.01 keeps the sphere from starting in touch
        // with the surface.
        const Vec4 along = dir.Scale(Vec3Dot(dir, hitPoint.Sub(from)));
        Vec4 a = from.Add(along).Add(normal.Scale(r + 0.01f));
        // Only the length not yet used is spent along the surface: with a length of 1.0 and the
        // contact centre 0.4 away, 0.6 is left.
        const float rest = len - a.Sub(from).Length3();
        if (rest > 0.0f) {
          const float cross = along.x * normal.y - along.y * normal.x;
          // This level direction at right angles to the way stands when motion and normal line up
          // seen from above, where the cross product is too small to choose a side.
          Vec4 surface = Vec4::Vec4XYZ(-along.y, along.x, 0.0f);
          if (std::fabs(cross) >= 0.001f) {
            float phi = std::acos(std::clamp(along.x * normal.x + along.y * normal.y, -1.0f, 1.0f));
            if (cross < 0.0f) phi = -phi;
            Vec4 axis = Vec4::Vec4XYZ(-normal.y, normal.x, 0.0f);
            axis.RotateZ(phi);
            if (axis.LengthSq3() > 1e-12f) {
              surface = along;
              surface.RotateAxis(axis, kPi / 2.0f);
            }
          }
          a = a.Add(surface.Scale(rest));
        }
        const Vec4 t2 = a.Add(normal.Scale(climb));
        const Vec4 from2 = from.Add(normal.Scale(r + 0.01f));
        // The bent way was never swept, so both the path and the resting place are tested, lifted
        // off the surface by the climb. A hit in either gives up this angle and goes on to the
        // next.
        if (scene->MapHitCapsule(&from2, &t2, r, this, mask, nullptr, nullptr, nullptr, retries) != 0 ||
            scene->MapHitSphere(&t2, r, nullptr, mask, nullptr, nullptr) != 0)
          continue;
        t = t2.Sub(normal.Scale(climb));
        t.z -= (r + 0.01f) * normal.z;
        t.w = pos0.w;
        if (player != nullptr) player->slideTilt = TiltTo(normal);
        results->tiltSet = true;
        // A position that is not finite must not reach SetPosV, so the attempt is dropped.
        if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.z)) continue;
        target = t;
        sweepEnd = end;
        accepted = true;
        firstAccepted = k == 1;
        break;
      }
      if (swept != 0) {
        // The model is remembered across attempts and matters only if all of them fail; a later
        // hit without a model does not erase it.
        if (hitModel != nullptr) blockModel = hitModel;
        continue;
      }

      t.z = pos0.z + turned.z;
      if (hitModel != nullptr) results->settleModel = hitModel;
      if (motion.grounded != 0) {
        // A grounded character looks for the floor below its target, so it follows slopes and
        // steps down instead of leaving the ground. Wading allows only 0.07.
        const float lowering = wading ? 0.07f : 0.4f;
        t.z -= lowering;
        Vec4 probeFrom = end;
        int32_t probe = ProbeFloor(&probeFrom, &t, nullptr);
        if (probe == 4 || probe == 9) return;  // warped behind the leader
        // Without a floor the lowering is undone and the radius taken off: from height 2.0 on a
        // level move with radius 0.3, the target goes to 1.6 and then to 1.7. A flying or held
        // character keeps its height.
        if (probe == 0) t.z = flyingOrHeld ? pos0.z : t.z + lowering - r;
        // Results from 5 up are the plain result plus 5 for a touched "@CD_" surface, so 8 is
        // handled below as 3. The warp test above therefore checks both 4 and 9.
        if (probe >= 5) {
          results->group3 = true;
          probe -= 5;
        }
        if (flyingOrHeld) t.z = pos0.z;
        Vec4 contact{};
        ModelNode* settle = nullptr;
        const int32_t touched = scene->MapHitSphere(&t, r, &contact, mask, &settle, nullptr);
        if (touched != 0) {
          if (touched == 3) results->group3 = true;
          if (settle != nullptr) results->settleModel = settle;
          // The target is set just above the contact, except when the probe gave 3 and it already
          // lies higher.
          if (!(probe == 3 && t.z > contact.z)) t.z = contact.z + kFloorClearance;
        }
      }
      if (kind == kKindParty) {
        // Lifts a party character onto steps.
        const Vec4 centre = Raised(t, r + 0.1f);
        Vec4 contact{};
        // From height 1.0, a target at 0.8 goes back to 1.0, while a target at 1.1 touching at 1.2
        // goes to 1.235.
        if (scene->MapHitSphere(&centre, r, &contact, MoveCollisionMask(kLandMaskBase, false, false), nullptr,
                                nullptr) != 0)
          t.z = GetPos()->z > t.z ? GetPos()->z : contact.z + kFloorClearance;
      }
      if (ModelNode* model = motion.model) {
        const Vec4 origin = Vec4::Vec4XYZ(model->m_world.m[12], model->m_world.m[13], model->m_world.m[14]);
        const Vec4 offset = t.Sub(origin);
        if (ContactStep(index == 0 ? 0x20 : 0x60, 1, &offset, 0xF, 0, nullptr, 0) != 0) continue;
      }
      target = t;
      sweepEnd = end;
      accepted = true;
      firstAccepted = k == 1;
    }

    // Only the straight attempt clears the counter: a way found by turning still counts as running
    // into a wall. The cap keeps the sum within the byte.
    motion.wallCounter = firstAccepted ? 0 : static_cast<uint8_t>(std::min<int32_t>(motion.wallCounter + 1, kWallCounterCap));
    // Frees a slide that has stuck: after five counted moves with less than 0.01 travelled, the
    // character shifts 0.001 along its slide. An accepted target replaces this shift below.
    if (player != nullptr && motion.wallCounter >= 5 && player->slideStarted != 0 &&
        GetPos()->DistSq3(motion.previousPosition) < 0.0001f) {
      Vec4 nudge = Vec4::Vec4XYZ(player->slideVelocity.x, player->slideVelocity.y, player->slideVelocity.z);
      nudge.Normalize3();
      SetPos(GetPos()->x + nudge.x * 0.001f, GetPos()->y + nudge.y * 0.001f, GetPos()->z + nudge.z * 0.001f);
    }
    if (!accepted) {
      // This adds to the retries: five failed attempts cost 4 x 3 + 5 = 17 at a frame step of 1,
      // so a follower starting at 0 is due in the ninth such frame.
      if (follower != nullptr) StepBack(*follower, guest, kBlockedStuck);
      if (blockModel != nullptr) {
        RequestStepEffect(blockModel, *GetPos());
        motion.stateBits |= kStateOnStepModel;
      } else {
        motion.stateBits &= ~kStateOnStepModel;
      }
      return;
    }
  }

  // A carrier may not set the character down inside the map.
  if (motion.ridingIndex >= 0) {
    // Sweeps down from the raised end of the move to just above the target; a hit cancels the
    // whole move, though the wall counter has already been updated.
    const Vec4 low = Raised(target, r + 0.01f);
    if (scene->MapHitCapsule(&sweepEnd, &low, r, this, MoveCollisionMask(kMoveMaskBase, true, true), nullptr, nullptr,
                             nullptr, 0) != 0)
      return;
  }
  SetPosV(&target);
}
