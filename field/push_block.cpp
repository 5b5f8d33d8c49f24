// The push block: the leader leans on a side for a second, then the block
// slides one unit away from the leader, carrying it, and settles on the
// whole-unit grid. The blocks around it decide whether it may move.
#include <cmath>

#include "core/math/math_constants.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr int32_t kTypePushBlock = 260;
constexpr uint32_t kAtariIgnored = 0x400;
constexpr int32_t kPushWait = 30;    // a push starts once the count is above this
constexpr int32_t kPushGrace = 2;
constexpr int32_t kSlideSteps = 20;
constexpr float kSlideStep = 0.05f;  // 20 steps make one unit
constexpr int32_t kChainWindow = 2;
constexpr float kLeaderHeightSlack = 1.0f;

constexpr uint32_t kBlockSweepMask = 0x45F;
constexpr uint32_t kLeaderSweepMask = 0x457;
constexpr uint32_t kSweepPassCT = 0x02;
constexpr uint32_t kStatePassCT = 0x1000;
constexpr uint32_t kActPassCT = 0x800000;

constexpr int32_t kCells = 25;

// Rounded to the nearest integer, halves away from zero.
int32_t Nearest(float v) { return static_cast<int32_t>(std::lround(v)); }
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The cell sets that hold the block: any set fully occupied, or the cell
// above with every supporting cell of the set empty.
struct HoldRule {
  int32_t above;  // -1: the listed cells must all be occupied
  int32_t cells[5];
  int32_t count;
};
constexpr HoldRule kHoldRules[] = {
    {-1, {0, 2, 7}, 3},          {-1, {2, 4, 8}, 3},          {-1, {7, 11, 13}, 3},
    {-1, {8, 13, 15}, 3},        {20, {}, 0},                 {17, {1, 2, 3}, 3},
    {19, {5, 7, 9}, 3},          {21, {6, 8, 10}, 3},         {23, {12, 13, 14}, 3},
    {16, {0, 1, 2, 5, 7}, 5},    {18, {2, 3, 4, 6, 8}, 5},    {22, {7, 9, 11, 12, 13}, 5},
    {24, {8, 10, 13, 14, 15}, 5},
};

bool Held(const bool occupied[kCells]) {
  for (const HoldRule& rule : kHoldRules) {
    if (rule.above < 0) {
      bool all = true;
      for (int32_t k = 0; k < rule.count; ++k) all = all && occupied[rule.cells[k]];
      if (all) return true;
    } else if (occupied[rule.above]) {
      bool anySupport = false;
      for (int32_t k = 0; k < rule.count; ++k) anySupport = anySupport || occupied[rule.cells[k]];
      if (!anySupport) return true;
    }
  }
  return false;
}

// The push direction from where the leader stood: 0 -y, 1 +y, 2 -x, 3 +x;
// -1 at a corner.
int32_t PushDirection(const Vec4& leader, const Vec4& block) {
  if (block.x - 1.0f < leader.x && leader.x < block.x + 1.0f) return leader.y > block.y ? 0 : 1;
  if (block.y - 1.0f < leader.y && leader.y < block.y + 1.0f) return leader.x > block.x ? 2 : 3;
  return -1;
}

Vec4 DirectionVector(uint32_t direction) {
  switch (direction) {
    case 0: return Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f);
    case 1: return Vec4::Vec4XYZ(0.0f, 1.0f, 0.0f);
    case 2: return Vec4::Vec4XYZ(-1.0f, 0.0f, 0.0f);
    default: return Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f);
  }
}

// A sphere swept one unit along d from the point, raised by the radius and
// 0.1, with a further 0.3 of rise at its end: true when free.
bool SweepFree(GameMain& scene, const Vec4& at, const Vec4& d, float collisionRadius, float sphere, uint32_t mask) {
  const Vec4 from = Vec4::Vec4XYZ(at.x, at.y, at.z + collisionRadius + 0.1f);
  const Vec4 to = Vec4::Vec4XYZ(from.x + d.x, from.y + d.y, from.z + d.z + 0.3f);
  return scene.MapHitCapsule(&from, &to, sphere, nullptr, mask, nullptr, nullptr, nullptr, 0) == 0;
}

bool PassesCT(CCharMgr& c) { return (c.motion.stateBits & kStatePassCT) != 0 || (c.GetActFlags() & kActPassCT) != 0; }

}  // namespace

int CBoxP::Init() {
  CObjCharMgr::Init();
  objFlags.objectFlags = 6;
  state = 0;
  direction = 0;
  slideSteps = 0;
  pushTicks = 0;
  pushGrace = 0;
  chainWindow = 0;
  leaderPos = Vec4{};
  return 1;
}

void CBoxP::MarkNeighbours(bool occupied[kCells]) const {
  for (uint32_t n = 0; n < GetArrangeObjectCount(); ++n) {
    CCharMgr* other = AsCharMgr(GetArrangeObject(n));
    if (other == nullptr || other == this || other->kind == 0 || other->typeCode != kTypePushBlock) continue;
    const Vec4 d = other->motion.position.Sub(motion.position);
    if (std::fabs(d.x) < 2.5f && std::fabs(d.y) < 2.5f && d.z < 0.5f) {
      const int32_t i = Clamp(Nearest(d.x) + 2, 0, 4);
      const int32_t j = Nearest(d.y) + 2;
      int32_t cell;
      if (j <= 0) {
        cell = i;
      } else if (j >= 4) {
        cell = 11 + i;
      } else {
        cell = 2 * j + 3 + (i == 4 ? 1 : 0);
      }
      occupied[cell] = true;
    } else if (std::fabs(d.x) < 1.5f && std::fabs(d.y) < 1.5f && d.z > 0.5f && d.z < 2.5f) {
      const int32_t i = Clamp(Nearest(2.0f * d.x) + 1, 0, 2);
      const int32_t j = Clamp(Nearest(2.0f * d.y) + 1, 0, 2);
      occupied[16 + i + 3 * j] = true;
    }
  }
}

bool CBoxP::PathFree(CCharMgr* leader, const Vec4& d) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return false;

  // The block's path, the leader passed over.
  leader->SetAtariFlags(kAtariIgnored);
  bool free = ContactStep(0x30, 1, &d, 0xF, 0, nullptr, 0) == 0;
  if (free) {
    const uint32_t mask = PassesCT(*this) ? kBlockSweepMask & ~kSweepPassCT : kBlockSweepMask;
    const float r = motion.mapCollisionSize;
    free = SweepFree(*scene, motion.position, d, r, r - 0.01f, mask);
  }
  leader->ClearAtariFlags(kAtariIgnored);
  if (!free) return false;

  // The leader's path, the block passed over.
  SetAtariFlags(kAtariIgnored);
  free = leader->ContactStep(0x30, 1, &d, 0xF, 0, nullptr, 0) == 0;
  if (free) {
    const uint32_t mask = leader->MoveCollisionMask(kLeaderSweepMask, false, false);
    const float r = leader->motion.mapCollisionSize;
    free = SweepFree(*scene, leaderPos, d, r, r, mask);
  }
  ClearAtariFlags(kAtariIgnored);
  return free;
}

void CBoxP::Slide(CCharMgr* leader) {
  const Vec4 d = DirectionVector(direction);
  Vec4& at = motion.position;
  SetPos(at.x + d.x * kSlideStep, at.y + d.y * kSlideStep, at.z);
  leaderPos = Vec4::Vec4XYZ(leaderPos.x + d.x * kSlideStep, leaderPos.y + d.y * kSlideStep, leaderPos.z);
  if (leader != nullptr) {
    // The leader faces the block.
    const float yaw = CalcAngle2D(d.x, d.y) + kPi;
    leader->motion.yaw = yaw;
    leader->motion.targetYaw = yaw;
    leader->SetPos(leaderPos.x, leaderPos.y, leaderPos.z);
  }
  if (++slideSteps < kSlideSteps) return;
  pushTicks = 0;
  pushGrace = 0;
  slideSteps = 0;
  state = 0;
  chainWindow = kChainWindow;
  SetPos(std::floor(at.x + 0.5f), std::floor(at.y + 0.5f), at.z);
}

int CBoxP::AIStep(int32_t) {
  CGame* game = GetGame();
  CCharMgr* leader = game != nullptr ? game->ControlledCharacter : nullptr;
  if (state == 0) {
    CCharMgr* touching = nullptr;
    ContactStep(0x30, 1, nullptr, 0xF, 0, &touching, 1);
    if (leader != nullptr && touching == leader && leader->motion.currentSpeed > 0.0f &&
        std::fabs(leader->motion.position.z - motion.position.z) < kLeaderHeightSlack) {
      leaderPos = leader->motion.position;
      ++pushTicks;
      pushGrace = kPushGrace;
      if (pushTicks > kPushWait || chainWindow != 0) {
        bool occupied[kCells] = {};
        MarkNeighbours(occupied);
        const int32_t dir = Held(occupied) ? -1 : PushDirection(leaderPos, motion.position);
        if (dir >= 0) {
          direction = static_cast<uint32_t>(dir);
          if (PathFree(leader, DirectionVector(direction))) {
            pushTicks = 0;
            slideSteps = 0;
            state = 1;
          }
        }
      }
    }
  } else {
    Slide(leader);
  }
  if (pushGrace > 0) --pushGrace;
  if (pushGrace == 0) pushTicks = 0;
  if (chainWindow > 0) --chainWindow;
  return 0;
}
