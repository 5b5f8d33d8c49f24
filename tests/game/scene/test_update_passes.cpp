// The object passes: parents before children in both update passes, the
// parking rules, counting kinds, loose pieces, the pushes and the ends of
// sweeps that could never finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effect/debris2d.h"
#include "game/maps/engine_message.h"
#include "game/scene/update_passes.h"
#include "model/model_node.h"
#include "shell/display.h"
#include "tests/support/game_scene_fixture.h"

namespace {

std::vector<std::string> passLog;

// Notes each pass call as "<name><pass>" ("a5" update, "a3" pose, "a20"
// ground follow, "a6" draw).
class PassChar : public CCharMgr {
public:
  explicit PassChar(const char* tag) : tag_(tag) {}
  int Update(int32_t, int32_t lastTick, int32_t counting) override {
    passLog.push_back(tag_ + "5");
    lastTickArg = lastTick;
    countingArg = counting;
    return 1;
  }
  int UpdatePose(int32_t quarter) override {
    passLog.push_back(tag_ + "3");
    quarterArg = quarter;
    return 1;
  }
  void UpdateHeadLook() override { passLog.push_back(tag_ + "20"); }
  int Draw(void*, CTexMgr*, int32_t) override {
    passLog.push_back(tag_ + "6");
    return 1;
  }
  int IsSubPart() override { return subPart; }

  int32_t subPart = 0;
  int32_t lastTickArg = -1;
  int32_t countingArg = -1;
  int32_t quarterArg = -1;

private:
  std::string tag_;
};

class PassPiece : public CDebris2D {
public:
  explicit PassPiece(const char* tag) : tag_(tag) {}
  int Update(int32_t, int32_t, int32_t) override {
    passLog.push_back(tag_ + "5");
    return 1;
  }
  int Draw(void*, CTexMgr*, int32_t) override {
    passLog.push_back(tag_ + "6");
    const GameMain* scene = GetGameMain();
    drawnLifted = scene != nullptr && scene->drawingObjects != 0;
    return 1;
  }

  bool drawnLifted = false;  // drawn while the drawing-objects byte was set

private:
  std::string tag_;
};

ModelNode model{};

class UpdatePassTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    passLog.clear();
  }
  void TearDown() override {
    for (uint32_t i = GetArrangeObjectCount(); i > 0; --i) Remove(GetArrangeObject(i - 1));
    GameSceneTest::TearDown();
  }

  // The shared model is not the object's to free.
  static void Remove(CArrangeBase* o) {
    if (auto* c = dynamic_cast<CCharMgr*>(o)) c->motion.model = nullptr;
    delete o;
  }
  static PassChar* Add(const char* tag, uint32_t kind, float x = 0.0f, bool withModel = false) {
    auto* c = new PassChar(tag);
    c->kind = kind;
    c->motion.position = Vec4{x, 0.0f, 0.0f, 1.0f};
    c->motion.model = withModel ? &model : nullptr;
    return c;
  }
  static std::vector<std::string> Log() {
    std::vector<std::string> out = passLog;
    passLog.clear();
    return out;
  }
  static void Tick() {
    PreUpdatePass();
    EXPECT_EQ(UpdatePassA(1, 0), 1);
    EXPECT_EQ(UpdatePassB(), 1);
  }
  // The engine messages 10 queued in any slot.
  std::vector<uintptr_t> Deletions() const {
    std::vector<uintptr_t> out;
    const CGLOBAL& g = *game.global;
    for (int32_t s = 0; s < kAtodeSlots; ++s)
      for (int32_t i = 0; i < kAtodeEntries; ++i)
        if (g.atode_kinds[s][i] == kMsgDeleteObject) out.push_back(g.atode_values[s][i]);
    return out;
  }
};

TEST_F(UpdatePassTest, AChildBeforeItsParentRunsAfterItInBothPasses) {
  PassChar* child = Add("c", 1);
  PassChar* parent = Add("p", 1);
  PassChar* grandchild = Add("g", 1);
  child->motion.parent = parent;
  grandchild->motion.parent = child;
  Tick();
  EXPECT_EQ(Log(), (std::vector<std::string>{"p5", "c5", "g5", "p3", "p20", "c3", "c20", "g3", "g20"}));
  EXPECT_EQ(parent->lastTickArg, 1);
  // The child joined its parent's list; the pass leaves them done and the
  // order marks clear.
  EXPECT_EQ(child->updateDepth, parent->updateDepth);
  EXPECT_EQ(grandchild->updateDepth, parent->updateDepth);
  EXPECT_EQ(child->updated, 1);
  EXPECT_EQ(child->orderByte, 0);
}

TEST_F(UpdatePassTest, ParkedObjectsRunOnlyWhenTheyHaveNoModelOrAreSubHitParts) {
  struct Case {
    uint32_t kind;
    float x;
    bool withModel;
    int32_t subPart;
    bool updated, posed, drawn;
  };
  const Case cases[] = {
      {1, -50001.0f, true, 0, false, false, false},  // a parked character with a model
      {1, -50000.0f, true, 0, true, true, true},     // on the line it still plays
      {4, -60000.0f, true, 1, true, true, false},    // a sub-hit part runs, but is not drawn
      {1, -60000.0f, false, 0, true, true, false},   // without a model it runs
      {0, 0.0f, false, 0, true, true, false},        // an inactive object: updated, never drawn
  };
  const int32_t width = GetScreenWidth(), height = GetScreenHeight();
  SetScreenWidth(960);
  SetScreenHeight(540);
  for (const Case& c : cases) {
    PassChar* o = Add("o", c.kind, c.x, c.withModel);
    o->subPart = c.subPart;
    o->arrangeId = 7;
    // Its box on screen (the camera's matrices are the identity): from the
    // middle of the 480-wide screen to three quarters across.
    for (Vec4& corner : o->corners) corner = Vec4{0.0f, 0.0f, 0.5f, 1.0f};
    o->corners[1] = Vec4{0.5f, 0.5f, 0.5f, 1.0f};
    ASSERT_EQ(game.global->gesture.AddTouchRegion(2007), 2007);
    game.global->gesture.SetTouchRegionRect(2007, 1.0f, 2.0f, 3.0f, 4.0f);
    game.global->gesture.EnableTouchRegion(2007, 1, 0);
    model.m_state = 0x1;
    Tick();
    DrawCharactersPass();
    const std::vector<std::string> log = Log();
    auto has = [&log](const char* e) { return std::find(log.begin(), log.end(), e) != log.end(); };
    EXPECT_EQ(has("o5"), c.updated) << c.x;
    EXPECT_EQ(has("o3"), c.posed) << c.x;
    EXPECT_EQ(has("o6"), c.drawn) << c.x;
    const TouchRegion* r = game.global->gesture.FindTouchRegion(2007);
    ASSERT_NE(r, nullptr);
    if (!c.posed) {
      EXPECT_EQ(o->updateDepth, -1);
      EXPECT_EQ(r->x1, -100.0f);
      EXPECT_EQ(r->y2, -100.0f);
      EXPECT_EQ(r->enabled, 0);
      EXPECT_EQ(model.m_state & 0x1, 0u) << "a model not updated loses state flag 1";
    } else {
      // The region follows the box.
      EXPECT_EQ(r->x1, 240.0f);
      EXPECT_EQ(r->x2, 360.0f);
      EXPECT_EQ(r->enabled, 1);
    }
    game.global->gesture.RemoveTouchRegion(2007);
    Remove(o);
  }
  SetScreenWidth(width);
  SetScreenHeight(height);
}

TEST_F(UpdatePassTest, AParkedChildOfAParkedParentIsSkippedAndASkippedParentsChildToo) {
  PassChar* parent = Add("p", 1, -60000.0f, true);
  PassChar* child = Add("c", 1, -60000.0f, false);
  child->motion.parent = parent;
  Tick();
  EXPECT_EQ(parent->updateDepth, -1);
  EXPECT_EQ(child->updateDepth, -1);
  // Neither runs: the parent is parked with its model, and a child runs
  // only when it or its parent is in play.
  EXPECT_EQ(Log(), std::vector<std::string>{});
}

TEST_F(UpdatePassTest, CountingKindsGetTheFlagAndMarkTheirFirstTwoUpdates) {
  PassChar* field = Add("f", 0x8);
  PassChar* monster = Add("m", 4);
  const uint8_t bits[] = {0x2, 0x6, 0x6};
  for (uint8_t expected : bits) {
    Tick();
    EXPECT_EQ(field->countingArg, 1);
    EXPECT_EQ(field->firstUpdates, expected);
  }
  EXPECT_EQ(monster->countingArg, 0);
  EXPECT_EQ(monster->firstUpdates, 0);
}

TEST_F(UpdatePassTest, ThePoseFlagIsSetOnceInFourByTickAndIndex) {
  std::vector<PassChar*> objects;
  for (int i = 0; i < 6; ++i) objects.push_back(Add("o", 1));
  struct Case {
    float clock;
    int32_t flags[6];
  };
  const Case cases[] = {{0.0f, {1, 0, 0, 0, 1, 0}}, {5.7f, {0, 1, 0, 0, 0, 1}}, {3.0f, {0, 0, 0, 1, 0, 0}}};
  for (const Case& c : cases) {
    game.time.GameTicks = c.clock;
    Tick();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(objects[i]->quarterArg, c.flags[i]) << c.clock << " " << i;
  }
}

TEST_F(UpdatePassTest, LoosePiecesArePickedUpAndDrawnInactiveObjectsAreNot) {
  auto* drop = new PassPiece("d");
  drop->kind = 0x10000;
  drop->iconNo = -1;
  auto* debris = new PassPiece("b");
  debris->kind = 0x20000;
  PassChar* idle = Add("i", 0);
  PreUpdatePass();
  UpdatePassA(0, 0);
  // The pick-up step ran first: a young dropped item without an icon ends.
  EXPECT_EQ(drop->dead, 1u);
  EXPECT_EQ(debris->dead, 0u);
  EXPECT_EQ(Log(), (std::vector<std::string>{"d5", "b5", "i5"}));
  EXPECT_EQ(idle->countingArg, 0);
  main.drawingObjects = 7;
  EXPECT_EQ(DrawCharactersPass(), 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"d6", "b6"}));
  // The objects draw with the drawing-objects byte set (the mesh shader
  // lifts their light by it); it is clear afterwards.
  EXPECT_TRUE(drop->drawnLifted);
  EXPECT_TRUE(debris->drawnLifted);
  EXPECT_EQ(main.drawingObjects, 0);
}

TEST_F(UpdatePassTest, ClearDebrisQueuesDebrisAndDropsOnly) {
  auto* drop = new PassPiece("d");
  drop->kind = 0x10000;
  Add("leader", 1);
  Add("monster", 4);
  Add("field", 0x8);
  auto* debris = new PassPiece("b");
  debris->kind = 0x20000;
  ClearDebris();
  EXPECT_EQ(Deletions(), (std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(drop), reinterpret_cast<uintptr_t>(debris)}));
}

TEST_F(UpdatePassTest, PushesMoveIntoTheExternalVelocityUnderTheLock) {
  PassChar* a = Add("a", 1);
  PassChar* inactive = Add("i", 0);
  a->motion.extraVelocity = Vec4{1.0f, 1.0f, 0.0f, 0.0f};
  a->pendingPush = Vec4{0.5f, -2.0f, 3.0f, 0.0f};
  inactive->pendingPush = Vec4{9.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(ApplyPendingPushes(), 1);
  EXPECT_FLOAT_EQ(a->motion.extraVelocity.x, 1.5f);
  EXPECT_FLOAT_EQ(a->motion.extraVelocity.y, -1.0f);
  EXPECT_FLOAT_EQ(a->motion.extraVelocity.z, 3.0f);
  EXPECT_EQ(a->pendingPush.x, 0.0f);
  EXPECT_EQ(a->pendingPush.z, 0.0f);
  EXPECT_EQ(a->lockHeld, 0) << "the lock is given back";
  EXPECT_EQ(inactive->pendingPush.x, 9.0f) << "kind 0 is left alone";
  EXPECT_EQ(inactive->motion.extraVelocity.x, 0.0f);
}

TEST_F(UpdatePassTest, ParentLoopsAndParentsOutsideTheArrayEndThePasses) {
  PassChar* a = Add("a", 1);
  PassChar* b = Add("b", 1);
  a->motion.parent = b;
  b->motion.parent = a;
  PassChar outside("x");  // not in the object array
  outside.kind = 1;
  PassChar* c = Add("c", 1);
  c->motion.parent = &outside;
  Tick();
  // Each runs once, in array order, in both passes.
  EXPECT_EQ(Log(), (std::vector<std::string>{"a5", "b5", "c5", "a3", "a20", "b3", "b20", "c3", "c20"}));
}

// Each tick a party character draws in the dropped pieces within three
// units of it on every axis and picks them up; one farther off lies where
// it fell.
TEST_F(UpdatePassTest, APartyCharacterPicksUpDroppedCoinsWithinThreeUnitsAndNotBeyond) {
  std::vector<ItemRecord> records(kItemRecordCount);
  for (ItemRecord& r : records) {
    r.kind = 1;
    r.iconNo = 16;
    r.name = "coin";
  }
  game.items.records = records.data();
  AddLeader();  // at the origin
  struct Case {
    const char* name;
    float x, y, z;
    bool picked;
  };
  const Case cases[] = {
      {"inside", 2.5f, 0.0f, 0.0f, true},       {"at the edge", 3.0f, 0.0f, 0.0f, true},
      {"a box corner", 2.9f, -2.9f, 0.0f, true}, {"beyond in x", 3.1f, 0.0f, 0.0f, false},
      {"beyond in y", 0.0f, -3.5f, 0.0f, false}, {"above", 0.0f, 0.0f, 3.2f, false},
  };
  constexpr int32_t kCoin = 660;
  int32_t held = 0;
  for (const Case& c : cases) {
    const Vec4 at{c.x, c.y, c.z, 1.0f};
    auto* coin = new CDebris2D();
    coin->SetupDrop(kCoin, &at, kDebrisCollectable, 1.0f);
    // Landed where it was dropped.
    coin->velocity = Vec4{};
    coin->verticalSpeed = 0.0f;
    coin->motionState = DebrisMotion::Settled;
    for (int32_t tick = 0; tick < 20; ++tick) Tick();
    EXPECT_EQ(coin->dead, c.picked ? 1u : 0u) << c.name;
    held += c.picked ? 1 : 0;
    EXPECT_EQ(main.GetItemCount(kCoin), held) << c.name;
    if (!c.picked) {
      EXPECT_EQ(coin->GetPos()->x, c.x) << c.name << ": not drawn in";
      EXPECT_EQ(coin->GetPos()->y, c.y) << c.name;
    }
    delete coin;
  }
  game.items.records = nullptr;
}

}  // namespace
