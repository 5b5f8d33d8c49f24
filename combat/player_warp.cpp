// A follower lost from the field is put back behind the leader.
#include "actor/move_common.h"
#include "actor/player.h"
#include "field/group_obj.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

// The reach is tried at 2, 1, 0.5 and so on down to 0.015625. The next half falls under the least
// reach, so there are at most eight distances.
constexpr float kFirstReach = 2.0f;
constexpr float kLeastReach = 0.01f;
constexpr float kFloorSearch = -1000.0f;
constexpr float kLift = 0.2f;
constexpr uint32_t kStateSwimming = 0x80000;
constexpr uint32_t kStateSwimBits = 0x80000 | 0x2000000 | 0x4000000;
constexpr int32_t kWarpEffect = 110240;

}  // namespace

// The search starts one unit above the leader and settles on the first point that has a floor. If
// no distance gives one, the start point itself is used, so the warp still ends beside the leader.
// A null scene, game or leader, or being the leader, leaves the character untouched.
void CPlayer::WarpBehindLeader() {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || scene->game == nullptr) return;
  CCharMgr* leader = scene->game->ControlledCharacter;
  if (leader == nullptr || leader == this || GetParam(2) < 1.0f) return;
  speedOverride = 0.0f;
  // Copied by value because the position is overwritten further down, while the second effect
  // still needs the place left behind.
  const Vec4 old = *GetPos();
  const Vec4 start = Vec4::Vec4XYZ(leader->GetPos()->x, leader->GetPos()->y, leader->GetPos()->z + 1.0f);
  // The height of 1 is scaled together with the reach: at 2 the tried point lies 2 above the
  // start, which is 3 above the leader.
  Vec4 behind = Vec4::Vec4XYZ(0.0f, 1.0f, 1.0f);
  behind.RotateZ(-leader->motion.yaw);
  PushFollowTrail(&followTrail, *leader->GetPos(), 1);
  const uint32_t mask = MoveCollisionMask(move::kLandMaskBase, false, false);

  // A point is taken when nothing stands between it and the start point,
  // it is clear of the map, other characters, exit areas and group
  // objects, and a floor lies below it; the reach halves until one is.
  auto blocked = [&](const Vec4& p, const Vec4& reach) {
    const Vec4 move = p.Sub(old);
    return scene->TestMapCollision(&start, &reach, nullptr, nullptr, mask, nullptr) != 0 ||
           scene->MapHitSphere(&p, motion.mapCollisionSize, nullptr, mask, nullptr, nullptr) != 0 ||
           ContactStep(0x30, 1, &move, 0xE, 0, nullptr, 0) != 0 || CheckEntryPointsLeader(&p) != 0 ||
           GroupObjHitTest(this, &p) != 0;
  };
  const Vec4 down = Vec4::Vec4XYZ(0.0f, 0.0f, kFloorSearch);
  Vec4 place = start;
  for (float d = kFirstReach;;) {
    const Vec4 reach = behind.Scale(d);
    Vec4 p = start.Add(reach);
    if (blocked(p, reach)) {
      d *= 0.5f;
      if (d >= kLeastReach) continue;
      // With every reach blocked, the start point still gets one floor test of its own.
      p = start;
    }
    Vec4 hit{};
    if (scene->TestMapCollision(&p, &down, &hit, nullptr, mask, nullptr) != 0) {
      place = hit;
      break;
    }
    d *= 0.5f;
    if (d < kLeastReach) break;
  }
  place.z += kLift;
  place.w = 1.0f;

  // The swim bits go together, and the test uses the start point near the leader, not the place
  // chosen.
  if ((motion.stateBits & kStateSwimming) != 0 && start.z + swimDepth * scene->partyEffectScale >= scene->GetGroundHeight(&start))
    motion.stateBits &= ~kStateSwimBits;
  SetPosV(&place);
  // Falling speed from the old place must not carry over to the new one.
  motion.grounded = 1;
  motion.verticalSpeed = 0.0f;
  awayTime = 0.0f;
  ChangeAnimationByName("ANI_WAIT", -1, 1);

  scene->RequestEffect(kWarpEffect, nullptr, nullptr, nullptr, &motion.worldCopy, this, nullptr, nullptr, this, nullptr,
                       this);
  scene->RequestEffect(kWarpEffect, &old, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, this, nullptr, this);
}
