// Vertical motion: gravity, buoyancy and wading, the floor under a
// character, landing and the ground point its shadow lies at. Runs once a
// tick for every active character after its horizontal move.
#include <algorithm>
#include <cmath>

#include "actor/char_mgr.h"
#include "actor/move_common.h"
#include "actor/player.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/key_binding.h"
#include "model/model_node.h"
#include "shell/frame_step.h"

using namespace move;

namespace {

// At step 1 and time scale 1 a fall from rest takes 52 ticks to reach kFallCap, since 51 ticks
// give only -4.998.
constexpr float kGravity = 0.098f;
constexpr float kFallCap = -5.0f;
constexpr float kHeightPerSpeed = 0.6f;
constexpr float kFloorClearance = 0.035f;
constexpr float kGroundPointLift = 0.05f;
constexpr float kGroundProbeDepth = -2000.0f;
constexpr float kRescueDepth = -2.0f;
constexpr float kDiveIdleTicks = 60.0f;

bool IsMonsterKind(const CCharMgr& c) { return (c.kind & kKindMonster) != 0; }

}  // namespace

// Starts from base, clears the bits this character may pass and adds 0x80 while the party dashes.
// Callers choose the two flags, so tests in one tick can run with different masks. Without a
// scene, item is -1 and the scene-based cases drop out.
uint32_t CCharMgr::MoveCollisionMask(uint32_t base, bool keepsMonsterWalls, bool dashWalls) {
  uint32_t mask = base;
  GameMain* scene = GetGameMain();
  const int16_t item = scene != nullptr ? scene->ActiveFieldItem : -1;
  if ((motion.stateBits & kStatePassCT) != 0 || (GetActFlags() & kActPassCT) != 0) mask &= ~0x02u;
  // Shrinking needs kind to equal kKindParty exactly, while the dash test below accepts any kind
  // containing that bit.
  if (status.sizeClass < 0 || (kind == kKindParty && item == kFieldItemShrink)) mask &= ~0x400u;
  if (keepsMonsterWalls && (kind & 0xC) == 0) mask &= ~0x08u;
  if (dashWalls && (kind & kKindParty) != 0 && item == kFieldItemDash && scene != nullptr) {
    bool dashing = scene->dashPower >= 150.0f;
    // Or the leader is ending its dash; a kind without that animation never is.
    if (!dashing && scene->game != nullptr)
      if (auto* leader = dynamic_cast<CPlayer*>(scene->game->ControlledCharacter)) {
        const int32_t dashEnd = leader->playerAnims[kPlayerAnimDashE];
        dashing = dashEnd >= 0 && leader->layers[0].curAnim == dashEnd;
      }
    if (dashing) mask |= 0x80;
  }
  return mask;
}

void CCharMgr::RequestStepEffect(ModelNode* model, const Vec4& feet) {
  GameMain* scene = GetGameMain();
  // Only playable characters count whole ticks; an interval of 0 never
  // repeats.
  auto* player = AsPlayer(this);
  if (model == nullptr || scene == nullptr || player == nullptr) return;
  // An interval of 0 has to leave here, because the next line takes a remainder by it.
  if (model->m_effectvalue == 0xFFFFFFFFu || model->m_stepinterval == 0 || GetParam(2) < 1.0f) return;
  // An interval of 10 answers on whole ticks 10, 20 and 30, and then only while wholeTickFlag is
  // exactly 1.
  if (player->wholeTicks % model->m_stepinterval != 0 || player->wholeTickFlag != 1.0f) return;
  const Vec4 at = Vec4::Vec4XYZ(feet.x, feet.y, feet.z + kGroundPointLift);
  const Vec4 turn = Vec4::Vec4XYZ(0.0f, 0.0f, motion.yaw);
  scene->RequestEffect(static_cast<int32_t>(model->m_effectvalue), &at, &turn, nullptr, nullptr, nullptr, nullptr,
                       nullptr, this, &timeScale, nullptr);
}

// Looks for a floor between from and to. Returns 0 for none, 1 for the map, 3 for another
// character and 4 after a warp to the leader; map group 3 turns these into 6, 8 and 9. On success
// to->z holds the floor height. Both points are changed on the way, so the caller must pass copies
// it can lose.
int32_t CCharMgr::ProbeFloor(Vec4* from, Vec4* to, ModelNode** hitModel) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return 0;
  CGame* game = scene->game;
  CPlayer* player = AsPlayer(this);
  const uint32_t bits = motion.stateBits;
  if (motion.ridingIndex >= 0 || (bits & kStateFlying) != 0 || (GetActFlags() & kActNoGravity) != 0 ||
      (player != nullptr && scene->warpInfo != nullptr))
    return 0;
  // A held character counts as standing at its own height, without any map test.
  if ((bits & kStateHeld) != 0) {
    to->z = from->z;
    return 1;
  }

  const float r = motion.mapCollisionSize;
  const float speed = motion.verticalSpeed;
  // Both ends go up by r, and to->z stays raised if nothing is found. MoveVertical relies on that
  // when it places its sphere after a failed probe.
  from->z += r;
  to->z += r;
  // A falling playable character reaches further below.
  float reach = r - timeScale * speed;
  if (player == nullptr) reach = std::min(reach, r);
  Vec4 segment = to->Sub(*from);
  segment.z -= reach;
  segment.w = 0.0f;

  const uint32_t mask = MoveCollisionMask(kMoveMaskBase, true, true);
  int32_t result = 0;
  Vec4 hit{};
  Vec4 normal{};
  const int32_t group = scene->TestMapCollision(from, &segment, &hit, &normal, mask, hitModel);
  if (group != 0) {
    to->z = hit.z + kFloorClearance;
    result = 1;
  }

  // Standing on other characters: their contact volumes measure from the
  // model, which the character's own matrix offsets.
  if (motion.model != nullptr) {
    // The contact test starts from the map floor if one was found, and a hit replaces both that
    // height and the result.
    const float lift = r + 0.01f;
    const Vec4 f = Vec4::Vec4XYZ(from->x, from->y, from->z + lift);
    const Vec4 t = Vec4::Vec4XYZ(to->x, to->y, to->z - lift);
    float height = 0.0f;
    if (t.z < f.z && TestContact(0x20, &f, &t, &height) != 0) {
      result = 3;
      to->z = height + (motion.worldCopy.m[14] - motion.model->m_world.m[14]) + kFloorClearance;
    }
  }

  // A follower falling into a fall-out area joins the leader again.
  if (player != nullptr && speed < 0.0f && motion.grounded == 0 && game != nullptr &&
      !(this == game->ControlledCharacter && GetParam(2) >= 1.0f) && CheckEntryPointsLeader(to) != 0) {
    // Even inside such an area the warp waits until the map has nothing within 2 units below the
    // character. The controlled character is exempt only while GetParam(2) is at least 1.
    const Vec4 down = Vec4::Vec4XYZ(0.0f, 0.0f, kRescueDepth);
    if (scene->TestMapCollision(GetPos(), &down, nullptr, nullptr, mask, nullptr) == 0) {
      motion.verticalSpeed = 0.0f;
      player->WarpBehindLeader();
      return group == 3 ? 9 : 4;
    }
  }
  return group == 3 ? result + 5 : result;
}

// Settles the speed, integrates it into a trial point p, then lets the floor tests decide what
// SetPos receives. Every path returns 1, so the result does not tell whether the character moved
// or landed.
int CCharMgr::MoveVertical() {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || scene->game == nullptr) return 1;
  CGame* game = scene->game;
  CPlayer* player = AsPlayer(this);
  const auto step = static_cast<float>(GetFrameStep());
  const float ts = timeScale;
  const float r = motion.mapCollisionSize;
  const uint32_t bits = motion.stateBits;
  const uint32_t act = GetActFlags();
  const bool warp = scene->warpInfo != nullptr;
  const bool wading = (bits & kStateWading) != 0;
  const bool swimming = (bits & kStateInWater) != 0 && (bits & kStateSwimming) != 0;
  // A reference, so ProbeFloor reads the speed worked out here through motion.verticalSpeed.
  float& speed = motion.verticalSpeed;

  // 1. A playable character standing on "@CD_" before a slide starts stays.
  if (player != nullptr && motion.grounded != 0 && player->group3Floor != 0 && player->slideStarted == 0) return 1;

  // 2.
  float g = step * ts;
  if (motion.ailments.timers[kAilmentHeavy] > 0.0f && !(player != nullptr && player->actionPhase != 0)) g *= 2.0f;

  // 3. The vertical speed.
  if (motion.ridingIndex >= 0 || (bits & kStateFlying) != 0 || (act & kActNoGravity) != 0 ||
      (player != nullptr && warp)) {
    speed = 0.0f;
  } else {
    const auto fall = [&] { speed = std::max(speed - kGravity * g, kFallCap); };
    if ((bits & kStateInWater) == 0) {
      fall();
    } else if (!swimming) {
      // Monsters with this water behaviour do not sink: they drift up while the float bit is set
      // and otherwise hang at speed 0.
      if (IsMonsterKind(*this) && ai.settings.waterBehaviour == 1) {
        if ((bits & kStateFloat) != 0) {
          motion.grounded = 0;
          speed = StepScale(speed, 0.9f) + 0.02f * step;
        } else {
          speed = 0.0f;
        }
      } else {
        fall();
      }
    } else {
      motion.grounded = 0;
      if (player != nullptr) {
        // Scales both swimming up and diving down; the 0.15 set below halves them while the leader
        // is active or an event holds the party.
        float f = 0.3f;
        bool busy = false;
        const bool diving = scene->ActiveFieldItem == kFieldItemUnderWater;
        const bool held = (game->EventStateBits & 0x401) != 0;
        if (diving) {
          // It is the controlled character's activity, not this one's, that restarts the idle
          // count.
          CCharMgr* lead = game->ControlledCharacter;
          if ((lead != nullptr && (lead->IsMoving() != 0 || lead->IsBusy() != 0)) || held) {
            f = 0.15f;
            scene->diveIdleTimer = 0.0f;
            busy = true;
          }
        }
        // Without the under-water item a playable swimmer always rises. A diver held by the event
        // bits takes none of the branches below and keeps its speed.
        bool rise = !diving;
        if (diving && !held) {
          if (IsActionHeld("Avoid", 0)) {
            speed = StepScale(speed, 0.9f) - step * 0.1f * f;
          } else if (IsActionHeld("Guard", 0)) {
            rise = true;
          } else if (!busy) {
            // Idling divers drift up after two seconds.
            if (scene->diveIdleTimer < kDiveIdleTicks)
              scene->diveIdleTimer += step;
            else
              speed = StepScale(speed, 0.9f) + 0.02f * step;
          } else {
            speed = StepScale(speed, 0.9f);
          }
        }
        if (rise) {
          speed = StepScale(speed, 0.9f) + step * 0.2f * f;
          scene->riseFlag = 1;
        }
      } else if (IsMonsterKind(*this)) {
        const float z = GetPos()->z;
        // The height to hover at: the revive height, or the target's under order code 5. With h at
        // 10 the monster rises below 9.8, sinks above 10.2 and only loses speed in between.
        float h = objFlags.revivePos.z;
        if (thinkState.order.defaultCode == 5 && motion.target != nullptr) h = motion.target->GetPos()->z;
        if (motion.deathTimer > 0.0f) {
          speed = 0.0f;
          // Matching h to z selects the middle branch, so a dying monster stays at its height.
          h = z;
        }
        if (z < h - 0.2f)
          speed = StepScale(speed, 0.9f) + 0.02f * step;
        else if (z > h + 0.2f)
          speed = StepScale(speed, 0.9f) - 0.01f * step;  // sinks back to its height
        else
          speed = StepScale(speed, 0.9f);
      }
    }
    if (wading) {
      // Wading brakes a fall, and a dash brakes it further: a dashPower of 30 gives a factor of
      // 0.6.
      if (speed < 0.0f) {
        speed = StepScale(speed, 0.1f);
        if ((bits & kStateDashing) != 0) speed = StepScale(speed, 1.0f - scene->dashPower / 75.0f);
      }
      // Adds half of the last descent, so a wader follows a bed that slopes down: a drop of 0.2
      // adds -0.1 at step 1.
      if (motion.lastDisplacement.z < 0.0f) speed += 0.5f * motion.lastDisplacement.z * step;
    }
    // Nothing from data may leave the speed undefined.
    if (!std::isfinite(speed)) speed = 0.0f;
  }

  // 4. Integration.
  const Vec4 before = *GetPos();
  const float z = before.z;
  Vec4 p = before;
  // Time scale acts here and in g, so slow motion lessens both the gain in speed and the distance.
  // A speed of -1 at step 1 and scale 1 lowers the character by 0.6.
  p.z = z + speed * kHeightPerSpeed * ts * step;

  // 5. Swimmers stay below the surface unless a monster leaps out.
  if (swimming && (player != nullptr || IsMonsterKind(*this))) {
    const float surface = player != nullptr ? player->waterSurface - scene->partyEffectScale * player->swimDepth
                                            : ai.settings.floatHeight - 0.5f;
    // A monster at speed 0.2 or more may pass the surface; other swimmers stop 0.01 under it.
    if (p.z >= surface && !(player == nullptr && speed >= 0.2f)) p.z = surface - 0.01f;
    const Vec4 head = Vec4::Vec4XYZ(before.x, before.y, p.z + 1.0f);
    if (scene->MapHitSphere(&head, r, nullptr, 0x40, nullptr, nullptr) != 0) {
      // Something overhead: this tick's rise is taken back and the speed turned downward at a
      // reduced size. The extra 0.01 below applies even when the swimmer was not rising.
      if (speed > 0.0f) {
        p.z -= speed * kHeightPerSpeed * ts * step;
        speed = StepScale(speed, -0.8f);
      }
      p.z -= 0.01f;
    }
  }

  // 6. A grounded character probes a little lower to keep to the floor.
  const float z0 = p.z;
  // Keeps a walker on stairs and downward slopes from becoming airborne. After a descent of 0.3
  // the probe goes 0.7 lower, while a climb adds nothing to the 0.4.
  if (motion.grounded != 0) p.z -= (wading ? 0.07f : 0.4f) - std::min(motion.lastDisplacement.z, 0.0f);

  // 7. Held height.
  if ((bits & kStateHeld) != 0) {
    // Returns before any SetPos, so the integrated height is dropped.
    motion.grounded = 1;
    speed = 0.0f;
    motion.downHitCount = 0;
    return 1;
  }

  // Warp info alone stops a playable character's speed above; it takes the flying path only once
  // the game state is the warp state as well.
  const bool flying = (bits & kStateFlying) != 0 || (act & kActNoGravity) != 0 ||
                      (player != nullptr && warp && game->GameStateWord == kGameStateWarp);
  const bool floats = player != nullptr && (bits & kStateFloat) != 0;
  // A playable character with the float bit loses its speed on landing but is not marked grounded,
  // so the code for airborne characters still applies to it.
  const auto land = [&] {
    if (!floats) motion.grounded = 1;
    speed = 0.0f;
    motion.downHitCount = 0;
  };
  const auto markStepModel = [&](ModelNode* model) {
    if (model != nullptr)
      motion.stateBits |= kStateOnStepModel;
    else
      motion.stateBits &= ~kStateOnStepModel;
  };

  if (!flying) {
    // 9. Falling or standing.
    if (speed <= 0.0f) {
      Vec4 from = before;
      ModelNode* model = nullptr;
      const int32_t found = ProbeFloor(&from, &p, &model);
      // The character has been warped to the leader, so the p worked out from its old place must
      // not be applied.
      if (found == 4 || found == 9) return 1;
      if (found != 0) {
        // The sphere's lowest point lies 0.01 under the probed height, so a surface the single ray
        // missed can still correct it.
        const Vec4 centre = Vec4::Vec4XYZ(p.x, p.y, p.z + r - 0.01f);
        Vec4 contact{};
        if (scene->MapHitSphere(&centre, r, &contact, MoveCollisionMask(kLandMaskBase, false, true), nullptr,
                                nullptr) != 0) {
          p.z = wading ? std::max(contact.z, z0) : contact.z;
        }
        // The bit suppresses the move, not the landing: speed and hit count are still cleared.
        if ((bits & kStateKeepHeight) == 0) {
          // Standing still never jitters: a floor within 0.05 below is kept.
          const bool settled = motion.grounded != 0 && std::fabs(z - p.z) <= 0.05f && z >= p.z;
          const bool risingOnto = z <= p.z && (bits & (0x1 | kStateHeld)) != 0;
          if (!settled && !risingOnto) SetPos(p.x, p.y, p.z);
        }
        land();
        RequestStepEffect(model, *GetPos());
        markStepModel(model);
        return 1;
      }
    }

    // 10. Rising, or no floor found.
    if (motion.grounded != 0 && speed >= 0.0f) {
      // No floor but no fall either, as for a grounded rider: grounded stays set and the lowered
      // probe height is discarded.
      p.z = z0;
    } else {
      // After a failed downward probe p.z already contains r, so r is added here only for a rising
      // character, which skipped ProbeFloor.
      const Vec4 centre = Vec4::Vec4XYZ(p.x, p.y, p.z + 0.01f + (speed > 0.0f ? r : 0.0f));
      Vec4 contact{};
      const int32_t group =
          scene->MapHitSphere(&centre, r, &contact, MoveCollisionMask(kMoveMaskBase, true, true), nullptr, nullptr);
      if (group != 0) {
        land();
        if (player != nullptr) {
          if (contact.z > p.z) {
            // A ledge caught on the way: the character stands on it.
            SetPos(GetPos()->x, GetPos()->y, contact.z);
            // The code for airborne characters takes r off p.z again, so a character that land()
            // left ungrounded still ends at contact.z.
            p.z = contact.z + r;
          }
          if (group == 3) {
            // From the next tick step 1 holds the grounded character here until slideStarted is
            // set.
            player->group3Floor = 1;
          } else if (contact.z >= centre.z) {
            // A contact level with the sphere's centre or higher acts as a wall: the character
            // moves 0.05 straight away from it in the plane. The length test avoids dividing by
            // zero when the contact is directly in line.
            Vec4 away = GetPos()->Sub(contact);
            away.z = 0.0f;
            away.w = 0.0f;
            if (away.LengthSq2() > 0.0f) {
              away = away.Scale(0.05f / away.Length2());
              SetPos(GetPos()->x + away.x, GetPos()->y + away.y, GetPos()->z);
            }
          } else if (p.z > contact.z) {
            SetPos(GetPos()->x, GetPos()->y, contact.z);
          }
        }
      } else {
        // For a falling or wading character this r cancels the one subtracted below, leaving z0.
        p.z = (motion.grounded != 0 && !wading ? p.z : z0) + r;
        motion.grounded = 0;
      }
    }
    if (motion.grounded == 0 && (bits & kStateFlying) == 0 && (act & kActNoGravity) == 0) {
      const float height = p.z - r;
      bool warped = false;
      // The same rescue as in ProbeFloor, repeated for the height finally chosen. After a warp
      // SetPos must be skipped, or it would write the old height.
      if (player != nullptr && speed < 0.0f && !(this == game->ControlledCharacter && GetParam(2) >= 1.0f)) {
        const Vec4 at = Vec4::Vec4XYZ(GetPos()->x, GetPos()->y, height);
        const Vec4 down = Vec4::Vec4XYZ(0.0f, 0.0f, kRescueDepth);
        if (CheckEntryPointsLeader(&at) != 0 &&
            scene->TestMapCollision(GetPos(), &down, nullptr, nullptr, MoveCollisionMask(kMoveMaskBase, true, true),
                                    nullptr) == 0) {
          speed = 0.0f;
          player->WarpBehindLeader();
          warped = true;
        }
      }
      if (!warped) SetPos(GetPos()->x, GetPos()->y, height);
    }
    if (wading && speed < 0.0f && motion.grounded == 0) {
      // A sinking wader still moves down this tick but counts as grounded, so it does not enter a
      // fall.
      motion.grounded = 1;
      motion.downHitCount = 0;
      speed = 0.0f;
    }
    // A rising wader reaches z0 only where event box type 6 contains it.
    if (wading && motion.grounded != 0 && z0 > z) {
      const Vec4 at = Vec4::Vec4XYZ(GetPos()->x, GetPos()->y, z0 + r);
      if (scene->evBox.HitTest(6, 0, &at, r) >= 0) SetPos(GetPos()->x, GetPos()->y, z0);
    }
    return 1;
  }

  // 12. Flying: lifted onto what lies below, never pulled down.
  const Vec4 top = Vec4::Vec4XYZ(p.x, p.y, p.z + 2.0f * r + 0.1f);
  const Vec4 down = Vec4::Vec4XYZ(0.0f, 0.0f, -((r + 0.1f) * 2.0f) - 0.5f);
  uint32_t base = kLandMaskBase;
  if ((kind & kKindMonster) != 0) base |= 0x08;
  Vec4 hit{};
  Vec4 normal{};
  ModelNode* model = nullptr;
  // With nothing below, the step-model bit keeps its earlier value.
  if (scene->TestMapCollision(&top, &down, &hit, &normal, MoveCollisionMask(base, false, true), &model) == 0) return 1;
  if (hit.z >= GetPos()->z) SetPos(GetPos()->x, GetPos()->y, hit.z);
  RequestStepEffect(model, Vec4::Vec4XYZ(GetPos()->x, GetPos()->y, hit.z));
  markStepModel(model);
  return 1;
}

// Sets the ground point at once and lets the shadow height follow it gradually; a non-zero snap
// makes the shadow jump to its target. w of the ground point is carried over.
void CCharMgr::UpdateGroundPoint(int32_t snap) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || scene->game == nullptr) return;
  const auto step = static_cast<float>(GetFrameStep());
  const Vec4 pos = *GetPos();
  const uint32_t bits = motion.stateBits;
  const bool wading = (bits & kStateWading) != 0;
  Vec4& ground = motion.lastGroundPoint;
  if (motion.grounded != 0 && (bits & (kStateFlying | kStateWading)) == 0) {
    ground = Vec4::Vec4XYZW(pos.x, pos.y, pos.z + kGroundPointLift, ground.w);
  } else {
    // Starts r above the feet so that a floor at foot level is not missed. If nothing is hit, the
    // ground point ends 2000 below this start.
    const Vec4 start = Vec4::Vec4XYZ(pos.x, pos.y, pos.z + motion.mapCollisionSize);
    Vec4 segment = Vec4::Vec4XYZ(0.0f, 0.0f, kGroundProbeDepth);
    Vec4 hit{};
    if (scene->TestMapCollision(&start, &segment, &hit, nullptr, MoveCollisionMask(kLandMaskBase, false, false),
                                nullptr) != 0)
      segment.z = hit.z + kGroundPointLift - start.z;
    Vec4 box{};
    // The segment already ends at the map floor, so this ray looks for contact volumes above it.
    if (RayTestContact(&start, &segment, &box, 0x121) != 0) segment.z = box.z + kGroundPointLift - start.z;
    ground = Vec4::Vec4XYZW(start.x, start.y, start.z + segment.z, ground.w);
  }

  Vec4& shadow = motion.shadowPoint;
  shadow.x = ground.x;
  shadow.y = ground.y;
  // The leader's shadow height is kept by the camera framing in play.
  if (this == scene->game->ControlledCharacter && snap == 0 && (scene->game->EventStateBits & 0x1) == 0) return;
  // If no case below applies, an airborne character's shadow stays where it is, between the ground
  // and the character.
  float target = shadow.z;
  if (shadow.z <= ground.z) {
    const bool swimmer = kind == kKindParty && (bits & kStateSwimming) != 0 && (bits & kStateInWater) != 0;
    target = swimmer ? pos.z : ground.z;
  } else if (wading) {
    target = pos.z;
  } else if (motion.grounded != 0) {
    target = ground.z;
  } else if (shadow.z > pos.z) {
    target = pos.z;
  }
  // Closes a fifth of the gap per step: at step 1 a shadow 1.0 away is 0.8 away afterwards.
  shadow.z = snap != 0 ? target : shadow.z + 0.2f * step * (target - shadow.z);
}
