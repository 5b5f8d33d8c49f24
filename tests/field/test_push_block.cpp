// Push blocks: the wait before a slide, the blocks that hold one, the push
// direction, the path tests and the one-unit slide onto the grid.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/field/field_object_scene.h"
#include "tests/support/collision_map.h"

namespace {

// A block whose contact tests answer as the test sets: the query names the
// toucher, a test along a path finds something while blocked.
class ProbeBlock : public CBoxP {
public:
  // The offset decides which question is asked: with one it is a path test, without one a query
  // for who touches the block. The toucher is written only if the caller gave room for it, but is
  // counted either way.
  int ContactStep(uint32_t, int32_t, const Vec4* offset, uint32_t, int32_t, CCharMgr** owners,
                  int32_t capacity) override {
    if (offset != nullptr) return pathBlocked ? 1 : 0;
    if (toucher == nullptr) return 0;
    if (owners != nullptr && capacity > 0) owners[0] = toucher;
    return 1;
  }
  CCharMgr* toucher = nullptr;
  bool pathBlocked = false;
};

class PushLeader : public TickChar {
public:
  // Without an offset the leader reports no contact, so touching is decided by the block alone;
  // only the test of the leader's own path can be blocked.
  int ContactStep(uint32_t, int32_t, const Vec4* offset, uint32_t, int32_t, CCharMgr**, int32_t) override {
    return offset != nullptr && pathBlocked ? 1 : 0;
  }
  bool pathBlocked = false;
};

class PushBlockTest : public FieldObjectScene {
protected:
  // The leader has to be known in three places: the party entry, the active slot that refers to
  // entry 0, and the controlled character. A speed of 0.3 makes the leader count as moving.
  void SetUp() override {
    FieldObjectScene::SetUp();
    leader = new PushLeader;
    leader->kind = 1;
    leader->status.hp = leader->status.maxHp = 100.0f;
    leader->motion.currentSpeed = 0.3f;
    game.partyChars.entries[0].character = leader;
    main.ActiveParty[0] = 0;
    game.ControlledCharacter = leader;
  }
  // The game's references to the leader are dropped before the base class takes the scene apart.
  void TearDown() override {
    game.ControlledCharacter = nullptr;
    game.partyChars.entries[0].character = nullptr;
    FieldObjectScene::TearDown();
  }

  Rec<ProbeBlock>* Block(float x, float y, float z = 0.0f) { return Make<ProbeBlock>(260, x, y, z); }

  // One tick: the leader touches the block while pushing is 'P'.
  void Tick(Rec<ProbeBlock>* block, char pushing) {
    block->toucher = pushing == 'P' ? leader : nullptr;
    block->AIStep(1);
  }
  // The tick (from 1) at which the block starts sliding, 0 when it does not.
  int SlideStart(Rec<ProbeBlock>* block, const std::string& pattern) {
    for (size_t t = 0; t < pattern.size(); ++t) {
      Tick(block, pattern[t]);
      if (block->state == 1) return static_cast<int>(t) + 1;
    }
    return 0;
  }
  // Pushes until one slide has ended; false when the block never moved.
  bool PushOnce(Rec<ProbeBlock>* block) {
    if (SlideStart(block, std::string(40, 'P')) == 0) return false;
    for (int i = 0; i < 20; ++i) Tick(block, 'P');
    return block->state == 0;
  }

  PushLeader* leader = nullptr;
};

// Only consecutive ticks count. In the third case 30 pushes and a gap are lost and the next 31
// start the slide, at tick 30 + 1 + 31 = 62.
TEST_F(PushBlockTest, TheLeaderPushesThirtyOneTicksInARowBeforeTheFirstSlide) {
  struct Case {
    const char* why;
    std::string pattern;
    int start;
  } const cases[] = {
      {"31 ticks", std::string(31, 'P'), 31},
      {"30 are not enough", std::string(30, 'P'), 0},
      {"one tick off restarts the count", std::string(30, 'P') + "." + std::string(31, 'P'), 62},
      {"a gap of one starts again", std::string(20, 'P') + "." + std::string(30, 'P'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto* block = Block(0.0f, 0.0f);
    leader->SetPos(0.0f, 1.2f, 0.0f);
    EXPECT_EQ(SlideStart(block, c.pattern), c.start);
    delete block;
  }
}

// One tick is enough here, as pushTicks shows whether it was counted. The height limit excludes
// its end: 0.9 above the block counts, 1.0 does not.
TEST_F(PushBlockTest, OnlyAMovingLeaderAtTheBlocksHeightCounts) {
  struct Case {
    const char* why;
    bool byLeader;
    float speed;
    float dz;
    int32_t ticks;
  } const cases[] = {
      {"the moving leader", true, 0.3f, 0.9f, 1},
      {"a standing leader", true, 0.0f, 0.0f, 0},
      {"a leader a unit above", true, 0.3f, 1.0f, 0},
      {"another character", false, 0.3f, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto* block = Block(0.0f, 0.0f);
    // The other character is present in every case and has the leader's kind, so the case where it
    // touches the block shows that being controlled is what matters, not the kind.
    TickChar* other = AddChar(1);
    leader->SetPos(0.0f, 1.2f, c.dz);
    leader->motion.currentSpeed = c.speed;
    block->toucher = c.byLeader ? static_cast<CCharMgr*>(leader) : other;
    block->AIStep(1);
    EXPECT_EQ(block->pushTicks, c.ticks);
    delete other;
    delete block;
  }
}

TEST_F(PushBlockTest, EachSlideMovesExactlyOneUnitAwayFromTheLeaderOntoTheGrid) {
  // The axis on which the leader stands further off decides the direction: at (4.3, 7.2) against
  // (4, 6) the offsets are 0.3 and 1.2, so the block moves along y, away from the leader. The
  // codes are 0 for -y, 1 for +y, 2 for -x and 3 for +x.
  struct Case {
    const char* why;
    float bx, by;
    float lx, ly;
    uint32_t direction;
    float ex, ey;
  } const cases[] = {
      {"leader on +y: towards -y", 4.0f, 6.0f, 4.3f, 7.2f, 0, 4.0f, 5.0f},
      {"leader on -y: towards +y", 4.0f, 6.0f, 3.1f, 4.8f, 1, 4.0f, 7.0f},
      {"leader on +x: towards -x", 4.0f, 6.0f, 5.2f, 6.5f, 2, 3.0f, 6.0f},
      {"leader on -x: towards +x", 4.0f, 6.0f, 2.8f, 5.2f, 3, 5.0f, 6.0f},
      {"off the grid: onto it", 4.02f, 5.97f, 2.8f, 6.0f, 3, 5.0f, 6.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto* block = Block(c.bx, c.by);
    leader->SetPos(c.lx, c.ly, 0.0f);
    ASSERT_TRUE(PushOnce(block));
    EXPECT_EQ(block->direction, c.direction);
    // Compared exactly, since the slide must end on a whole coordinate with no error left from its
    // small steps. From 4.02 the start is rounded to 4 and the end is 5, not 5.02.
    EXPECT_EQ(block->motion.position.x, c.ex);
    EXPECT_EQ(block->motion.position.y, c.ey);
    // The leader went along and faces the block.
    EXPECT_NEAR(leader->motion.position.x - c.lx, c.ex - std::floor(c.bx + 0.5f), 1e-4f);
    EXPECT_NEAR(leader->motion.position.y - c.ly, c.ey - std::floor(c.by + 0.5f), 1e-4f);
    // A yaw of 0 faces -y, hence both signs. The expected facing is the block's whole-unit step,
    // which is already a unit vector.
    const float faceX = -std::sin(leader->motion.yaw), faceY = -std::cos(leader->motion.yaw);
    EXPECT_NEAR(faceX, c.ex - std::floor(c.bx + 0.5f), 1e-4f);
    EXPECT_NEAR(faceY, c.ey - std::floor(c.by + 0.5f), 1e-4f);
    delete block;
  }
}

// After a slide the 31 ticks are waived only for the very next tick. One tick without a push
// closes that window, and the full wait applies again.
TEST_F(PushBlockTest, AJustMovedBlockSlidesAgainAtOnceWhileTheLeaderPushesOn) {
  auto* block = Block(0.0f, 0.0f);
  leader->SetPos(0.0f, 1.2f, 0.0f);
  ASSERT_TRUE(PushOnce(block));
  Tick(block, 'P');
  EXPECT_EQ(block->state, 1u) << "within the chain window";

  // Placed ten units away, so that the first block is neither a neighbour nor in the path.
  auto* rested = Block(10.0f, 0.0f);
  leader->SetPos(10.0f, 1.2f, 0.0f);
  ASSERT_TRUE(PushOnce(rested));
  Tick(rested, '.');
  Tick(rested, 'P');
  EXPECT_EQ(rested->state, 0u) << "the window has closed";
}

TEST_F(PushBlockTest, TheSurroundingBlocksDecideWhetherABlockMayMove) {
  struct Around {
    float dx, dy, dz;
  };
  // Offsets are relative to the pushed block. One resting a unit higher holds it, unless it
  // overhangs and another block at ground level helps to carry it. Three units up is too far to
  // matter. On the ground, blocks in cells 0, 2 and 7 together hold it, while 0 and 2 alone do
  // not.
  struct Case {
    const char* why;
    std::vector<Around> others;
    bool moves;
  } const cases[] = {
      {"alone", {}, true},
      {"another resting straight on top", {{0.0f, 0.0f, 1.0f}}, false},
      {"one on top overhanging towards -y, no carrier", {{0.0f, -0.5f, 1.0f}}, false},
      {"one on top overhanging towards -y, carried in cell 2", {{0.0f, -0.5f, 1.0f}, {0.0f, -2.0f, 0.0f}}, true},
      {"one on top overhanging towards -y, carried in cell 1", {{0.0f, -0.5f, 1.0f}, {-1.0f, -2.0f, 0.0f}}, true},
      {"cells 0, 2 and 7 all taken", {{-2.0f, -2.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, {-2.0f, 0.0f, 0.0f}}, false},
      {"cells 0 and 2 only", {{-2.0f, -2.0f, 0.0f}, {0.0f, -2.0f, 0.0f}}, true},
      {"a block far above counts for nothing", {{0.0f, 0.0f, 3.0f}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The block pushed towards +x; the others stand out of its path.
    auto* block = Block(20.0f, 20.0f);
    std::vector<CCharMgr*> others;
    // These blocks are only obstacles: they are never ticked, so they stay where they are placed.
    for (const Around& a : c.others) others.push_back(Block(20.0f + a.dx, 20.0f + a.dy, a.dz));
    leader->SetPos(18.8f, 20.0f, 0.0f);
    EXPECT_EQ(SlideStart(block, std::string(31, 'P')) != 0, c.moves);
    for (CCharMgr* o : others) delete o;
    delete block;
  }
}

// The leader moves along with the block, so both paths have to be free before a slide starts. At a
// corner the two offsets are equal, 1.2 and 1.2, and no direction is chosen.
TEST_F(PushBlockTest, ACornerPushOrABlockedPathLeavesTheBlockWhereItIs) {
  struct Case {
    const char* why;
    float lx, ly;
    bool blockPathBlocked, leaderPathBlocked, wall;
  } const cases[] = {
      {"free", -1.2f, 0.0f, false, false, false},
      {"at a corner", -1.2f, 1.2f, false, false, false},
      {"a character in the block's path", -1.2f, 0.0f, true, false, false},
      {"a character in the leader's path", -1.2f, 0.0f, false, true, false},
      {"a wall in the path", -1.2f, 0.0f, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CollisionMap map(main.mapRecord);
    if (c.wall) map.Add("@CA_wall", WallFaces(1.2f, -5.0f, 5.0f, -1.0f, 3.0f));
    auto* block = Block(0.0f, 0.0f);
    block->pathBlocked = c.blockPathBlocked;
    // The leader is shared by all the cases, so the flag is set each time, or a blocked case would
    // carry over into the next.
    leader->pathBlocked = c.leaderPathBlocked;
    leader->SetPos(c.lx, c.ly, 0.0f);
    // Worked out from the inputs: only the first case meets every condition, and it must start on
    // tick 31 like any unhindered push.
    const bool free = c.lx == -1.2f && c.ly == 0.0f && !c.blockPathBlocked && !c.leaderPathBlocked && !c.wall;
    EXPECT_EQ(SlideStart(block, std::string(31, 'P')), free ? 31 : 0);
    // Holds for the free case too, because SlideStart stops on the tick that begins the slide and
    // the block has not moved yet.
    EXPECT_EQ(block->motion.position.x, 0.0f);
    delete block;
  }
}

}  // namespace
