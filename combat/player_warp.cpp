// A follower that fell out of the field is put back behind the leader.
// The least of it: a free point behind and above the leader, lowered onto
// the floor below it.
#include "actor/move_common.h"
#include "actor/player.h"
#include "shell/game.h"
#include "shell/game_main.h"

namespace {

constexpr float kFirstReach = 2.0f;
constexpr float kLeastReach = 0.01f;
constexpr float kFloorSearch = -1000.0f;
constexpr float kLift = 0.2f;

}  // namespace

void CPlayer::WarpBehindLeader() {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || scene->game == nullptr) return;
  CCharMgr* leader = scene->game->controlledChar;
  if (leader == nullptr || leader == this || GetParam(2) < 1.0f) return;
  const Vec4 start = Vec4::Vec4XYZ(leader->GetPos()->x, leader->GetPos()->y, leader->GetPos()->z + 1.0f);
  Vec4 behind = Vec4::Vec4XYZ(0.0f, 1.0f, 1.0f);
  behind.RotateZ(-leader->motion.yaw);
  PushFollowTrail(&trail, *leader->GetPos(), 1);
  const uint32_t mask = MoveCollisionMask(move::kLandMaskBase, false, false);
  Vec4 place = start;
  for (float d = kFirstReach; d >= kLeastReach; d *= 0.5f) {
    const Vec4 reach = behind.Scale(d);
    const Vec4 p = start.Add(reach);
    if (scene->TestMapCollision(&start, &reach, nullptr, nullptr, mask, nullptr) != 0 ||
        scene->MapHitSphere(&p, motion.mapCollisionSize, nullptr, mask, nullptr, nullptr) != 0)
      continue;
    const Vec4 down = Vec4::Vec4XYZ(0.0f, 0.0f, kFloorSearch);
    Vec4 hit{};
    if (scene->TestMapCollision(&p, &down, &hit, nullptr, mask, nullptr) != 0) {
      place = hit;
      break;
    }
  }
  place.z += kLift;
  SetPos(place.x, place.y, place.z);
  motion.grounded = 1;
  motion.verticalSpeed = 0.0f;
  ChangeAnimationByName("ANI_WAIT", -1, 1);
}
