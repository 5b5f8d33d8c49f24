// Following the leader: the trail's corners, ledges and shortening, the
// stop distance, the catch-up speed, weaving and the bump sway, the guest's
// wait, the warp, the hop and the locomotion animations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "core/math/math_constants.h"
#include "tests/combat/party_ai_fixture.h"
#include "tests/support/collision_map.h"
#include "tests/support/object_set_builder.h"

namespace {

constexpr int32_t kSwimS = 120;
constexpr int32_t kSwimL = 130;
constexpr int32_t kRunAnim = 40;
constexpr int32_t kDashS = 150;
constexpr int32_t kDashL = 160;
constexpr int32_t kDashE = 170;
constexpr int32_t kSlide = 180;
constexpr int32_t kSlideL = 190;
constexpr int32_t kSlideR = 200;

// The signed turn from (0, -1) to the move vector.
float TurnFromSouth(const Vec4& v) { return std::atan2(v.x, -v.y); }

// A member that notes the animations it changes to by index.
class Swimmer : public party_ai::Member<CBrum> {
public:
  int ChangeAnimation(int32_t index, int32_t layer, int32_t) override {
    changedTo.push_back(index * 10 + layer);
    layers[0].curAnim = index;
    return 1;
  }
  std::vector<int32_t> changedTo;
};

class PartyFollowTest : public party_ai::PlayerAITest {
protected:
  void SetUp() override {
    PlayerAITest::SetUp();
    for (CPlayer* c : {static_cast<CPlayer*>(&leader), static_cast<CPlayer*>(&member)}) {
      c->motion.mapCollisionSize = 0.4f;
      c->motion.previousPosition = *c->GetPos();
    }
  }
  void TearDown() override {
    for (CPlayer* c : {static_cast<CPlayer*>(&leader), static_cast<CPlayer*>(&member), static_cast<CPlayer*>(&second),
                       static_cast<CPlayer*>(&guest)})
      PushFollowTrail(&c->followTrail, Vec4{}, 1);
    PlayerAITest::TearDown();
  }
  static Vec4 At(float x, float y, float z = 0.0f) { return Vec4::Vec4XYZ(x, y, z); }
  static int32_t Nodes(const FollowTrail& head) {
    int32_t n = 0;
    for (const FollowTrail* t = head.next; t != nullptr; t = t->next) ++n;
    return n;
  }
  // The leader stands at the point; the member's trail takes it.
  void LeaderTo(float x, float y, float z = 0.0f) {
    leader.SetPos(x, y, z);
    member.UpdateFollowTrail();
  }
};

// A leader who turns a corner round a wall leaves a node at the corner's
// far side; the head stays at the corner and the member makes for it.
TEST_F(PartyFollowTest, ACornerLeavesANodeTheMemberWalksToFirst) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_wall", WallFaces(2.5f, -4.5f, 10.0f, -5.0f, 10.0f));
  Place(member, 0.0f, 0.0f);
  member.followTrail.headPos = *member.GetPos();
  for (float y : {-1.0f, -2.0f, -3.0f, -4.0f, -5.0f}) LeaderTo(0.0f, y);
  LeaderTo(1.0f, -5.0f);
  LeaderTo(2.0f, -5.0f);
  EXPECT_EQ(Nodes(member.followTrail), 0) << "in sight: the head itself follows";
  LeaderTo(3.0f, -5.0f);
  ASSERT_EQ(Nodes(member.followTrail), 1);
  EXPECT_FLOAT_EQ(member.followTrail.next->headPos.x, 3.0f);
  LeaderTo(4.0f, -5.0f);
  ASSERT_GE(Nodes(member.followTrail), 1);
  EXPECT_FLOAT_EQ(member.followTrail.headPos.x, 2.0f);
  EXPECT_FLOAT_EQ(member.followTrail.headPos.y, -5.0f);
  const FollowTrail* tail = member.followTrail.next;
  while (tail->next != nullptr) tail = tail->next;
  EXPECT_FLOAT_EQ(tail->headPos.x, 4.0f) << "the tail tracks the leader";

  member.awayTime = 0.0f;
  member.AIMove(0);
  const Vec4 toCorner = At(2.0f, -5.0f).Sub(*member.GetPos());
  const float len = std::sqrt(toCorner.x * toCorner.x + toCorner.y * toCorner.y);
  EXPECT_NEAR(member.motion.moveVector.x * toCorner.y - member.motion.moveVector.y * toCorner.x, 0.0f, 0.05f * len)
      << "heading for the corner, not the leader";
  EXPECT_GT(member.motion.moveVector.x * toCorner.x + member.motion.moveVector.y * toCorner.y, 0.0f);
}

// In the skill and point-move states the member makes for its place in the
// formation behind the leader, walked back from walls and dropped to the
// ground; in the others for the leader itself.
TEST_F(PartyFollowTest, TheFormationPoint) {
  struct Row {
    const char* what;
    CPlayer* who;
    uint8_t state;
    float leaderYaw;
    bool floor, wall;
    Vec4 point;
  } const rows[] = {
      {"following: the leader", &member, AI_FOLLOW, 0.0f, true, false, At(2, 3, 0)},
      {"slot 1, behind and to the left", &member, AI_SKILL, 0.0f, true, false, At(2 - 1.33f, 4, 0.1f)},
      {"slot 2, behind and to the right", &second, AI_POINT_MOVE, 0.0f, true, false, At(2 + 1.33f, 4, 0.1f)},
      {"the leader turned a quarter", &member, AI_SKILL, kPi / 2.0f, true, false, At(3, 4.33f, 0.1f)},
      {"nothing below: the leader", &member, AI_SKILL, 0.0f, false, false, At(2, 3, 0)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CollisionMap map(main.mapRecord);
    if (r.floor) map.Add("@CA_floor", FloorFaces(-10.0f, -10.0f, 10.0f, 10.0f, 0.0f));
    leader.SetPos(2.0f, 3.0f, 0.0f);
    leader.motion.yaw = r.leaderYaw;
    r.who->motion.mapCollisionSize = 0.4f;
    r.who->aiState = r.state;
    Vec4 f;
    r.who->GetFollowPoint(&f);
    EXPECT_NEAR(f.x, r.point.x, 1e-4f);
    EXPECT_NEAR(f.y, r.point.y, 1e-4f);
    EXPECT_NEAR(f.z, r.point.z, 1e-4f);
  }

  // A wall 1.8 to the left: the point is walked back toward the leader
  // until a sphere of the member's size there is clear of it.
  CollisionMap map(main.mapRecord);
  map.Add("@CA_floor", FloorFaces(-10.0f, -10.0f, 10.0f, 10.0f, 0.0f));
  map.Add("@CA_wall", WallFaces(0.2f, -10.0f, 10.0f, -5.0f, 10.0f));
  leader.motion.yaw = 0.0f;
  member.aiState = AI_SKILL;
  Vec4 f;
  member.GetFollowPoint(&f);
  EXPECT_GT(f.x, 0.2f + 0.4f);
  EXPECT_LT(f.x, 2.0f);
  EXPECT_NEAR(f.z, 0.1f, 1e-4f);
  // Closer than the walk-back's steps: the point would pass the leader,
  // so the leader's position it is.
  map.Add("@CA_wall", WallFaces(1.2f, -10.0f, 10.0f, -5.0f, 10.0f));
  member.GetFollowPoint(&f);
  EXPECT_TRUE(SameXYZ(f, At(2, 3, 0)));
  member.aiState = AI_FOLLOW;
  second.aiState = AI_FOLLOW;
}

// A member that did not move toward its head waypoint and stands within 1.0
// of it goes on to the next: at once within 0.5, else when it can see the
// next one.
TEST_F(PartyFollowTest, ReachingAWaypoint) {
  struct Row {
    const char* what;
    float headY;    // the member stands at the origin
    float fromY;    // where it stood before its last move
    bool wall;      // between the member and the next waypoint
    bool advances;
  } const rows[] = {
      {"still, 0.4 away", -0.4f, 0.0f, true, true},
      {"still, 0.8 away, the next in sight", -0.8f, 0.0f, false, true},
      {"still, 0.8 away, the next behind a wall", -0.8f, 0.0f, true, false},
      {"stepping toward it", -0.4f, 0.1f, false, false},
      {"stepping away from it", -0.4f, -0.1f, true, true},
      {"still, 1.0 away", -1.0f, 0.0f, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CollisionMap map(main.mapRecord);
    if (r.wall) map.Add("@CA_wall", WallFaces(1.5f, -10.0f, 10.0f, -5.0f, 10.0f));
    leader.SetPos(3.0f, -5.0f, 0.0f);
    Place(member, 0.0f, 0.0f);
    member.motion.previousPosition = At(0.0f, r.fromY);
    PushFollowTrail(&member.followTrail, At(3.0f, -5.0f, 0.44f), 1);
    PushFollowTrail(&member.followTrail, At(0.0f, r.headY, 0.44f), 0);
    member.aiState = AI_FOLLOW;
    member.AIMove(0);
    EXPECT_EQ(Nodes(member.followTrail), r.advances ? 0 : 1);
    EXPECT_FLOAT_EQ(member.followTrail.headPos.x, r.advances ? 3.0f : 0.0f);
  }
}

// The tail while the leader is in the air above a drop, rises and steps.
TEST_F(PartyFollowTest, AppendingFollowPoints) {
  CollisionMap map(main.mapRecord);
  map.Add("@CA_wall", WallFaces(5.0f, -10.0f, 10.0f, -5.0f, 10.0f));
  struct Row {
    const char* what;
    Vec4 tail, q, r;
    uint8_t grounded;
    int32_t nodes;
    Vec4 tailAfter;
    uint32_t jump;
  } const rows[] = {
      {"in the air over a ledge, close: the tail eases back by 0.5", At(0, 0, 3), At(0.3f, 0, 1), At(0, 4, 3), 0, 0,
       At(0, 0.5f, 3), 1},
      {"in the air, the ease is at most the way back", At(0, 0, 3), At(0.3f, 0, 1), At(0, 0.2f, 3), 0, 0,
       At(0, 0.2f, 3), 1},
      {"in the air, 0.6 away: the tail stays", At(0, 0, 3), At(0.6f, 0, 1), At(0, 4, 3), 0, 0, At(0, 0, 3), 1},
      {"landed below: the tail moves down", At(0, 0, 3), At(0.3f, 0, 1), At(0, 4, 3), 1, 0, At(0.3f, 0, 1), 0},
      {"a rise above 1.0: a node, the tail eased back by 2.0", At(0, 0, 0), At(0.5f, 0, 1.5f), At(0, 4, 0), 1, 1,
       At(0, 2, 0), 1},
      {"a rise of 1.0: the tail moves up", At(0, 0, 0), At(0.5f, 0, 1.0f), At(0, 4, 0), 1, 0, At(0.5f, 0, 1.0f), 0},
      {"behind the wall: a node", At(4, 0, 1), At(6, 0, 1), At(4, 1, 1), 1, 1, At(4, 0, 1), 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    FollowTrail head{r.tail, 0, nullptr, nullptr};
    AppendFollowPoint(&head, r.q, r.r, r.grounded, &member);
    EXPECT_EQ(Nodes(head), r.nodes);
    EXPECT_NEAR(head.headPos.x, r.tailAfter.x, 1e-5f);
    EXPECT_NEAR(head.headPos.y, r.tailAfter.y, 1e-5f);
    EXPECT_NEAR(head.headPos.z, r.tailAfter.z, 1e-5f);
    EXPECT_EQ(head.jumpPoint, r.jump);
    if (r.nodes == 1) { EXPECT_TRUE(SameXYZ(head.next->headPos, r.q)); }
    if (head.next != nullptr) FreeFollowTrailNodes(head.next);
  }
}

// A jump down a ledge: while the leader is in the air no node is left, and
// none is in the air after it lands.
TEST_F(PartyFollowTest, AJumpDownALedgeLeavesNoNodeInTheAir) {
  CollisionMap map(main.mapRecord);
  Place(member, 0.0f, 0.0f);
  member.followTrail.headPos = At(0.0f, -1.0f, 3.0f);
  leader.motion.grounded = 0;
  for (float z : {2.5f, 1.8f, 1.2f, 0.5f}) LeaderTo(0.2f, -1.0f, z);
  EXPECT_EQ(Nodes(member.followTrail), 0);
  leader.motion.grounded = 1;
  LeaderTo(0.2f, -1.0f, 0.0f);
  EXPECT_EQ(Nodes(member.followTrail), 0);
  EXPECT_NEAR(member.followTrail.headPos.z, 0.44f, 1e-5f) << "the leader's landing point, raised by 1.1 h";
}

// One random pair a tick: a later waypoint in sight cuts the ones between;
// the head stays where it is. A wall between keeps them.
TEST_F(PartyFollowTest, ALaterWaypointInSightRemovesThoseBetween) {
  for (bool wall : {false, true}) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
      SCOPED_TRACE(testing::Message() << "wall " << wall << " seed " << seed);
      CollisionMap map(main.mapRecord);
      if (wall) map.Add("@CA_wall", WallFaces(0.5f, -20.0f, 20.0f, -5.0f, 10.0f));
      crt::srand(seed);
      Place(member, 0.0f, 0.0f);
      PushFollowTrail(&member.followTrail, At(0.0f, -1.0f, 0.44f), 1);
      FollowTrail* t = &member.followTrail;
      for (int32_t i = 1; i <= 8; ++i) {
        auto* n = static_cast<FollowTrail*>(MemAlloc(sizeof(FollowTrail), "flist"));
        *n = FollowTrail{At(static_cast<float>(i), -1.0f, 0.44f), 0, t, nullptr};
        t->next = n;
        t = n;
      }
      member.trailTestFrom = -1;
      member.trailTestTo = 0;
      leader.SetPos(8.0f, -1.0f, 0.0f);
      member.UpdateFollowTrail();
      EXPECT_TRUE(SameXYZ(member.followTrail.headPos, At(0.0f, -1.0f, 0.44f)));
      if (wall)
        EXPECT_EQ(Nodes(member.followTrail), 8);
      else
        EXPECT_LT(Nodes(member.followTrail), 8);
      PushFollowTrail(&member.followTrail, Vec4{}, 1);
    }
  }
}

// The stop distance: all three squared distances below 12 (z weighted by
// 0.25); 2.4 in avoid mode.
TEST_F(PartyFollowTest, MembersStopWithinTheStopDistance) {
  struct Row {
    uint8_t mode;
    float x, z;
    bool stops;
  } const rows[] = {
      {0, std::sqrt(11.9f), 0.0f, true},  {0, std::sqrt(12.1f), 0.0f, false}, {0, 3.0f, 2.0f * std::sqrt(2.9f), true},
      {0, 3.0f, 2.0f * std::sqrt(3.1f), false}, {1, std::sqrt(2.39f), 0.0f, true}, {1, std::sqrt(2.41f), 0.0f, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << int{r.mode} << " " << r.x << " " << r.z);
    GetSystemData().SetByte(kSysCommandMode, r.mode);
    leader.SetPos(0.0f, 0.0f, r.z);
    member.SetPos(r.x, 0.0f, 0.0f);
    member.motion.previousPosition = *member.GetPos();
    PushFollowTrail(&member.followTrail, *leader.GetPos(), 1);
    member.aiState = AI_FOLLOW;
    member.idleTimerOn = 0;
    member.speedOverride = 0.05f;
    member.AIMove(0);
    EXPECT_EQ(member.idleTimerOn, r.stops ? 1 : 0);
    if (r.stops) { EXPECT_NEAR(member.speedOverride, 0.045f, 1e-6f) << "decays by 0.9 a tick"; }
  }
}

// Far behind, the member speeds up to the catch-up speed plus its own:
// with speed factor 1 at most three times the leader's maximum speed.
TEST_F(PartyFollowTest, CatchUpIsAtMostThreeTimesTheLeadersMaximum) {
  struct Row {
    float d;
    float speed;
  } const rows[] = {
      {100.0f, 0.3f},   // 5 R: full catch-up
      {400.0f, 0.3f},   // beyond: no more
      {60.0f, 0.2f},    // 3 R: half the catch-up
      {40.0f, 0.2f},    // within 2.5 R: proportional to D
      {16.0f, 0.08f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.d);
    leader.SetPos(0.0f, 0.0f, 0.0f);
    member.SetPos(0.0f, std::sqrt(r.d), 0.0f);
    member.leaderDistSq = r.d;
    member.speedOverride = 0.0f;
    for (int32_t i = 0; i < 200; ++i) {
      member.motion.previousPosition = *member.GetPos();
      PushFollowTrail(&member.followTrail, *leader.GetPos(), 1);
      member.AIMove(0);
      ASSERT_LE(member.speedOverride, r.speed + 1e-6f);
    }
    EXPECT_NEAR(member.speedOverride, r.speed, 1e-4f);
  }
}

// A guest beyond 20 units waits; a member beyond them warps behind the
// leader once 60 ticks have passed since its last warp.
TEST_F(PartyFollowTest, TheGuestWaitsAndAFarMemberWarps) {
  struct GuestRow {
    float distSq;
    float speed;
  } const guests[] = {{401.0f, 0.0f}, {399.0f, 0.13f}};
  for (const GuestRow& r : guests) {
    SCOPED_TRACE(r.distSq);
    guest.SetPos(0.0f, std::sqrt(r.distSq), 0.0f);
    guest.motion.previousPosition = *guest.GetPos();
    PushFollowTrail(&guest.followTrail, *leader.GetPos(), 1);
    guest.leaderDistSq = r.distSq;
    guest.speedOverride = 0.5f;
    guest.AIMove(1);
    EXPECT_NEAR(guest.speedOverride, r.speed, 1e-6f) << "at most 1.3 times its maximum";
  }

  struct WarpRow {
    float away, distSq;
    bool warps;
  } const warps[] = {{61.0f, 401.0f, true}, {59.0f, 401.0f, false}, {61.0f, 399.0f, false}, {60.0f, 900.0f, false}};
  for (const WarpRow& r : warps) {
    SCOPED_TRACE(testing::Message() << r.away << " " << r.distSq);
    member.SetPos(0.0f, std::sqrt(r.distSq), 0.0f);
    member.motion.previousPosition = *member.GetPos();
    PushFollowTrail(&member.followTrail, *leader.GetPos(), 1);
    member.leaderDistSq = r.distSq;
    member.awayTime = r.away;
    member.AIMove(0);
    EXPECT_EQ(member.awayTime == 0.0f, r.warps);
  }
}

// A member in the air at or below the controlled character's height hops
// while walking; not while swimming, falling fast or standing.
TEST_F(PartyFollowTest, TheHopUpAStep) {
  struct Row {
    const char* what;
    float z;
    float verticalSpeed;
    uint32_t stateBits;
    int32_t anim;
    bool hops;
  } const rows[] = {
      {"walking below the leader", 0.0f, 0.0f, 0, party_ai::kWalkAnim, true},
      {"0.1 above the leader", 0.1f, 0.0f, 0, party_ai::kWalkAnim, true},
      {"0.2 above", 0.2f, 0.0f, 0, party_ai::kWalkAnim, false},
      {"swimming", 0.0f, 0.0f, 0x80000, party_ai::kWalkAnim, false},
      {"falling fast", 0.0f, -0.6f, 0, party_ai::kWalkAnim, false},
      {"waiting", 0.0f, 0.0f, 0, party_ai::kWaitAnim, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    leader.SetPos(0.0f, 0.0f, 0.0f);
    member.SetPos(0.0f, 5.0f, r.z);
    member.motion.previousPosition = *member.GetPos();
    PushFollowTrail(&member.followTrail, *leader.GetPos(), 1);
    member.motion.grounded = 0;
    member.motion.verticalSpeed = r.verticalSpeed;
    member.motion.stateBits = r.stateBits;
    member.layers[0].curAnim = r.anim;
    member.changes.clear();
    member.AIMove(0);
    const bool hopped = std::find(member.changes.begin(), member.changes.end(), "ANI_STEP_F/-1") != member.changes.end();
    EXPECT_EQ(hopped, r.hops);
    if (r.hops) {
      EXPECT_NEAR(member.GetPos()->z, r.z + 0.2f, 1e-6f);
      EXPECT_EQ(member.motion.verticalSpeed, 0.05f);
      EXPECT_NE(member.GetActFlags() & 0x400, 0u);
    }
    member.layers[0].actFlags = member.layers[1].actFlags = 0;
    member.motion.actFlagsAll = 0;
  }
  member.motion.stateBits = 0;
}

// Converged on the head waypoint, a member weaves: its way turns by 0.34907
// a tick to the side its weave side gives, unless a wall stands there (the
// "@LA_" kind counts only while status word 1 is not negative), it is the
// guest, game flag 519 is set or the follow point is off the head.
TEST_F(PartyFollowTest, Weaving) {
  struct Row {
    const char* what;
    int32_t side;
    const char* wall;  // across x = -0.5, on the turn's negative side
    int16_t word1;
    bool walkTogether, guest, offHead;
    float turn;
  } const rows[] = {
      {"side 0", 0, nullptr, 0, false, false, false, -0.34907f},
      {"side 1", 1, nullptr, 0, false, false, false, 0.34907f},
      {"a wall on that side", 0, "@CA_wall", 0, false, false, false, 0.0f},
      {"a wall on the other side", 1, "@CA_wall", 0, false, false, false, 0.34907f},
      {"an @LA_ wall", 0, "@LA_wall", 0, false, false, false, 0.0f},
      {"an @LA_ wall, word 1 negative", 0, "@LA_wall", -1, false, false, false, -0.34907f},
      {"walking together", 0, nullptr, 0, true, false, false, 0.0f},
      {"the guest", 0, nullptr, 0, false, true, false, 0.0f},
      {"follow point off the head", 0, nullptr, 0, false, false, true, 0.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CollisionMap map(main.mapRecord);
    if (r.wall != nullptr) map.Add(r.wall, WallFaces(-0.5f, 0.0f, 10.0f, -1.0f, 3.0f));
    game.flags.words[519] = r.walkTogether ? 1 : 0;
    leader.SetPos(0.0f, 0.0f, 0.0f);
    PushFollowTrail(&member.followTrail, *leader.GetPos(), 1);
    if (r.offHead) leader.SetPos(3.0f, 0.0f, 0.0f);
    member.SetPos(0.0f, 5.0f, 0.0f);
    member.motion.previousPosition = *member.GetPos();
    member.status.sizeClass = r.word1;
    member.aiState = AI_FOLLOW;
    member.weaveSide = r.side;
    member.weaveTimer = 100.0f;
    member.motion.turnSpeed = 10.0f;  // the move vector keeps its turn
    member.AIMove(r.guest ? 1 : 0);
    EXPECT_NEAR(TurnFromSouth(member.motion.moveVector), r.turn, 1e-4f);
  }
  game.flags.words[519] = 0;
  member.status.sizeClass = 0;
}

// The bump sway runs down by the tick step, once more above each of 100, 85
// and 70; it stops for the controlled character, one below 1 HP or one
// attacking. While on it turns a member's way to its weave side.
TEST_F(PartyFollowTest, TheBumpSway) {
  auto tick = [&](CPlayer& who, float time, int32_t side) {
    leader.SetPos(0.0f, 0.0f, 0.0f);
    PushFollowTrail(&who.followTrail, *leader.GetPos(), 1);
    who.SetPos(0.0f, 2.0f, 0.0f);  // within the stop distance: the way is kept
    who.motion.previousPosition = *who.GetPos();
    who.aiState = AI_FOLLOW;
    who.speedOverride = 0.5f;
    who.motion.moveVector = At(0.0f, -1.0f);
    who.weaveSide = side;
    who.weaveTimer = 100.0f;
    who.swayOn = 1;
    who.swayTime = time;
  };
  struct Fall {
    float from, to;
  } const falls[] = {{130.0f, 126.0f}, {90.0f, 87.0f}, {71.0f, 70.0f}, {0.5f, 0.0f}};
  for (const Fall& f : falls) {
    SCOPED_TRACE(f.from);
    tick(member, f.from, 1);
    member.AIMove(0);
    EXPECT_FLOAT_EQ(member.swayTime, f.to);
  }

  struct Stop {
    const char* what;
    float hp;
    bool controlled, attacking;
  } const stops[] = {{"below 1 HP", 0.5f, false, false}, {"controlled", 100.0f, true, false},
                     {"attacking", 100.0f, false, true}};
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.what);
    tick(member, 50.0f, 1);
    member.status.hp = s.hp;
    member.layers[0].attackFlag = s.attacking ? 1 : 0;
    if (s.controlled) game.ControlledCharacter = &member;
    member.AIMove(0);
    EXPECT_EQ(member.swayOn, 0);
    EXPECT_EQ(member.swayTime, 0.0f);
    game.ControlledCharacter = &leader;
    member.status.hp = 100.0f;
    member.layers[0].attackFlag = 0;
  }

  struct Turn {
    const char* what;
    float time;
    int32_t side;
    bool guest, walkTogether;
    float turn;
  } const turns[] = {
      {"short", 50.0f, 1, false, false, 0.17453f},
      {"rising", 75.0f, 1, false, false, 0.25016f},  // 73 after the fall
      {"long", 130.0f, 1, false, false, 0.80357f},   // 126, held at 115
      {"side 0", 50.0f, 0, false, false, -0.17453f},
      {"the guest", 50.0f, 1, true, false, 0.0f},
      {"walking together", 50.0f, 1, false, true, 0.0f},
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.what);
    game.flags.words[519] = t.walkTogether ? 1 : 0;
    tick(member, t.time, t.side);
    member.AIMove(t.guest ? 1 : 0);
    EXPECT_NEAR(TurnFromSouth(member.motion.moveVector), t.turn, 1e-4f);
  }
  game.flags.words[519] = 0;
}

// WAIT is asked for while layer 0 plays no animation of the kind or the
// hold time runs.
TEST_F(PartyFollowTest, WaitWhileTheAnimationIsUnknownOrHeld) {
  TestKind k(game, "brum", "brum");
  k.Anim("ANI_WALK");
  member.objectSetTable = &game.objectSets;
  member.motion.objectSetIndex = k.kind;
  struct Row {
    int32_t anim;
    float hold;
    bool waits;
  } const rows[] = {{0, 0.0f, false}, {0, 5.0f, true}, {1, 0.0f, true}, {-1, 0.0f, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.anim << " " << r.hold);
    member.layers[0].curAnim = r.anim;
    member.guardHold = r.hold;
    member.speedOverride = 0.0f;
    member.requests.clear();
    member.ChooseLocomotion();
    EXPECT_EQ(!member.requests.empty() && member.requests.front() == party_ai::kWaitAnim * 10 - 1, r.waits);
  }
  member.guardHold = 0.0f;
  member.objectSetTable = nullptr;
  member.motion.objectSetIndex = 0;
}

// On a slide the member asks for SLIDE, or SLIDE_R / SLIDE_L when its way
// is more than 0.34907 off its facing; after the slide "ANI_SLIDE_END"
// with the steering yaw on the facing.
TEST_F(PartyFollowTest, Slides) {
  member.playerAnims[kPlayerAnimSlide] = kSlide;
  member.playerAnims[kPlayerAnimSlideL] = kSlideL;
  member.playerAnims[kPlayerAnimSlideR] = kSlideR;
  struct Row {
    float off;  // the way's heading less the facing
    bool moving;
    int32_t anim;
  } const rows[] = {{0.5f, true, kSlideR}, {-0.5f, true, kSlideL}, {0.3f, true, kSlide},
                    {-0.3f, true, kSlide}, {0.5f, false, kSlide}};
  member.slideStarted = 1;  // as movement on a slope sets it
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.off << " " << r.moving);
    member.motion.moveVector = At(1.0f, 0.0f);
    member.speedOverride = r.moving ? 0.1f : 0.0f;
    member.motion.yaw = std::remainder(CalcAngle2D(1.0f, 0.0f) + kPi - r.off, 2.0f * kPi);
    member.requests.clear();
    member.ChooseLocomotion();
    ASSERT_FALSE(member.requests.empty());
    EXPECT_EQ(member.requests.back(), r.anim * 10 - 1);
  }

  member.slideStarted = 0;
  member.layers[0].curAnim = kSlideL;
  member.motion.yaw = 1.0f;
  member.motion.targetYaw = 0.0f;
  member.changes.clear();
  member.ChooseLocomotion();
  EXPECT_EQ(member.changes, (std::vector<std::string>{"ANI_SLIDE_END/-1"}));
  EXPECT_EQ(member.motion.targetYaw, 1.0f);
}

// With the dash tool in use a moving member dashes along: DASH_E when the
// leader stands or it ends its own dash, RUN (or the leader's DASH_E) while
// below its maximum speed, DASH_S to start and the dash it plays to go on.
TEST_F(PartyFollowTest, TheDashTool) {
  for (CPlayer* c : {static_cast<CPlayer*>(&leader), static_cast<CPlayer*>(&member)}) {
    c->playerAnims[kPlayerAnimDashS] = kDashS;
    c->playerAnims[kPlayerAnimDashL] = kDashL;
    c->playerAnims[kPlayerAnimDashE] = kDashE;
    c->cachedAnims[4] = kRunAnim;
  }
  struct Row {
    const char* what;
    int16_t tool;
    float power;
    bool moving;
    int32_t own;
    uint32_t ownAct;
    int32_t leaderAnim;
    float leaderMoved;  // |x| + |y| of its last displacement
    float speed;        // the carried speed against the maximum 0.1
    int32_t anim;       // -1: no dash asked for
  } const rows[] = {
      {"the leader waits", kFieldItemDash, 80.0f, true, party_ai::kWalkAnim, 0, party_ai::kWaitAnim, 1.0f, 0.0f, kDashE},
      {"the leader barely moves", kFieldItemDash, 80.0f, true, party_ai::kWalkAnim, 0, party_ai::kWalkAnim, 0.09f,
       0.0f, kDashE},
      {"its own dash ends", kFieldItemDash, 80.0f, true, kDashE, 0x40, party_ai::kWalkAnim, 1.0f, 0.2f, kDashE},
      {"below its maximum", kFieldItemDash, 80.0f, true, party_ai::kWalkAnim, 0, party_ai::kWalkAnim, 1.0f, 0.05f,
       kRunAnim},
      {"below, the leader ends", kFieldItemDash, 80.0f, true, party_ai::kWalkAnim, 0, kDashE, 1.0f, 0.05f, kDashE},
      {"at its maximum", kFieldItemDash, 80.0f, true, party_ai::kWalkAnim, 0, party_ai::kWalkAnim, 1.0f, 0.1f, kDashS},
      {"dashing on", kFieldItemDash, 80.0f, true, kDashL, 0, party_ai::kWalkAnim, 1.0f, 0.1f, kDashL},
      {"power 75 still dashing", kFieldItemDash, 75.0f, true, kDashS, 0, party_ai::kWalkAnim, 1.0f, 0.1f, kDashS},
      {"power 75", kFieldItemDash, 75.0f, true, party_ai::kWalkAnim, 0, party_ai::kWalkAnim, 1.0f, 0.1f, -1},
      {"standing", kFieldItemDash, 100.0f, false, party_ai::kWalkAnim, 0, party_ai::kWaitAnim, 1.0f, 0.1f, -1},
      {"another tool", kFieldItemShrink, 100.0f, true, party_ai::kWalkAnim, 0, party_ai::kWaitAnim, 1.0f, 0.1f, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    main.ActiveFieldItem = r.tool;
    main.dashPower = r.power;
    member.motion.moveVector = At(1.0f, 0.0f);
    member.speedOverride = r.moving ? 0.1f : 0.0f;
    member.motion.currentSpeed = r.speed;
    member.layers[0].curAnim = r.own;
    member.layers[0].animTime = 10.0f;
    member.layers[0].actFlags = r.ownAct;
    leader.layers[0].curAnim = r.leaderAnim;
    leader.motion.lastDisplacement = At(r.leaderMoved * 0.5f, -r.leaderMoved * 0.5f);
    member.requests.clear();
    member.ChooseLocomotion();
    const bool dashed = std::any_of(member.requests.begin(), member.requests.end(), [](int32_t q) {
      return q == kDashS * 10 - 1 || q == kDashL * 10 - 1 || q == kDashE * 10 - 1;
    });
    if (r.anim < 0) {
      EXPECT_FALSE(dashed);
    } else {
      ASSERT_FALSE(member.requests.empty());
      EXPECT_EQ(member.requests.back(), r.anim * 10 - 1);
    }
  }
  main.ActiveFieldItem = -1;
  main.dashPower = 0.0f;
  member.layers[0].actFlags = 0;
}

// In water SWIM_L while moving and SWIM_S while still; leaving the water
// plays "ANI_SWIM_E" once.
TEST_F(PartyFollowTest, SwimmingAnimations) {
  Swimmer s;
  s.kind = 1;
  s.motion.maxSpeed = 0.1f;
  s.playerAnims[kPlayerAnimSwimS] = kSwimS;
  s.playerAnims[kPlayerAnimSwimL] = kSwimL;
  s.cachedAnims[kAnimWait] = party_ai::kWaitAnim;
  s.cachedAnims[4] = kRunAnim;
  s.motion.stateBits = 0x80000;
  s.speedOverride = 0.1f;
  s.motion.moveVector = At(1.0f, 0.0f);
  s.ChooseLocomotion();
  s.ChooseLocomotion();
  s.speedOverride = 0.0f;
  s.ChooseLocomotion();
  EXPECT_EQ(s.changedTo, (std::vector<int32_t>{kSwimL * 10 - 1, kSwimS * 10 - 1}));

  s.motion.stateBits = 0;
  s.ChooseLocomotion();
  EXPECT_EQ(s.changes, (std::vector<std::string>{"ANI_SWIM_E/-1"}));
  s.layers[0].curAnim = party_ai::kWaitAnim;
  s.ChooseLocomotion();
  EXPECT_EQ(s.changes.size(), 1u) << "once";
}

// A leader walks a closed course round a block for 20,000 ticks with two
// members behind: the trails stay short, and a map reset gives every node
// back.
TEST_F(PartyFollowTest, TwentyThousandTicksRoundABlock) {
  const uint32_t before = GetMemHeap().FreeBytes();
  int32_t peak = 0;
  {
    CollisionMap map(main.mapRecord);
    map.Add("@CA_block", StepFaces(-3.5f, -3.5f, 3.5f, 3.5f, -1.0f, 5.0f));
    const Vec4 corners[] = {At(-4.5f, -4.5f), At(4.5f, -4.5f), At(4.5f, 4.5f), At(-4.5f, 4.5f)};
    second.motion.mapCollisionSize = 0.4f;
    leader.SetPos(-4.5f, -4.5f, 0.0f);
    for (CPlayer* m : {static_cast<CPlayer*>(&member), static_cast<CPlayer*>(&second)}) {
      m->SetPos(-4.5f, -6.5f, 0.0f);
      m->motion.previousPosition = *m->GetPos();
      m->ResetFollowPoint();
    }
    float along = 0.0f;  // distance walked round the course, 36 a lap
    for (int32_t tick = 0; tick < 20000; ++tick) {
      along = std::fmod(along + 0.1f, 36.0f);
      const int32_t side = std::min(static_cast<int32_t>(along / 9.0f), 3);
      const Vec4 from = corners[side];
      const Vec4 to = corners[(side + 1) % 4];
      const float t = (along - 9.0f * static_cast<float>(side)) / 9.0f;
      leader.SetPos(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, 0.0f);
      Tick(static_cast<float>(tick));
      for (CPlayer* m : {static_cast<CPlayer*>(&member), static_cast<CPlayer*>(&second)}) {
        const Vec4 d = leader.GetPos()->Sub(*m->GetPos());
        m->leaderDistSq = d.x * d.x + d.y * d.y + d.z * d.z;
        m->UpdateFollowTrail();
        m->AIMove(0);
        // The movement step's part: along the move vector at the AI's
        // speed, facing where it goes.
        m->motion.previousPosition = *m->GetPos();
        const Vec4& mv = m->motion.moveVector;
        if (std::fabs(mv.x) + std::fabs(mv.y) > 0.001f) m->motion.yaw = CalcAngle2D(mv.x, mv.y) + kPi;
        m->SetPos(m->GetPos()->x + mv.x * m->speedOverride, m->GetPos()->y + mv.y * m->speedOverride, 0.0f);
        peak = std::max(peak, Nodes(m->followTrail));
      }
    }
    EXPECT_GT(peak, 0) << "the corners leave nodes";
    EXPECT_LE(peak, 8);
    for (CPlayer* m : {static_cast<CPlayer*>(&member), static_cast<CPlayer*>(&second)}) {
      EXPECT_LT(m->GetPos()->DistSq3(*leader.GetPos()), 400.0f) << "still following";
      m->ResetFollowPoint();
      EXPECT_EQ(m->followTrail.next, nullptr);
    }
  }
  EXPECT_EQ(GetMemHeap().FreeBytes(), before);
  RecordProperty("peakNodes", peak);
}

}  // namespace
