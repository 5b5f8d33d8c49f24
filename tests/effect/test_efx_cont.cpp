/*
 * Runs timed emitters bound to a character: effect emitters, which pick a node of the owner's
 * model at intervals, and sound emitters, which play at a place. Creation puts a record in a pool,
 * and EfxContUpdate counts its time down, moving nextEmission and lastPosition when it emits. An
 * emitter that has run out, or whose owner is removed, is not freed on the spot: its release is
 * queued, and the record stays in the pool until RunQueued flushes the queue. The FreeAll calls
 * empty a pool at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "effect/bounce_text.h"
#include "effect/efx_cont.h"
#include "effect/effect_pools.h"
#include "model/model_release.h"
#include "tests/effect/hud_effect_fixture.h"
#include "tests/support/fake_char.h"
#include "tests/support/model_nodes.h"

namespace {

class EmitterTest : public HudEffectTest {
protected:
  void SetUp() override {
    HudEffectTest::SetUp();
    // No effect library here: emitters pick their nodes without starting effects.
    game().gameMain = nullptr;
    root = NewArenaModel("root", "");
    root->m_world.SetIdentity();
    // A chain root - n1 - n2 - n3 - n4 - tip along x: its entries are
    // n4, n3, n2, n1, root, one each.
    ModelNode* node = root;
    for (int i = 1; i <= 5; ++i) {
      node = AddNamedChild(node, i == 5 ? "tip" : "n");
      node->m_world.SetIdentity();
      // The x position names the node: entry k of the collected list stands at x = 4 - k, so entry
      // 0 is n4 and entry 4 is root.
      node->m_world.m[12] = static_cast<float>(i);
    }
    owner.motion.model = root;
    owner.timeScale = 1.0f;
  }
  void TearDown() override {
    owner.motion.model = nullptr;  // the test frees the model itself
    // The emitters work on nodes of this model, so they go before it is released.
    EfxContFreeAll();
    PSEContFreeAll();
    ReleaseModel(root, 0);
    MemFree(root);
    // SetUp took the scene away; it is put back before the base class tears down.
    game().gameMain = &scene();
    HudEffectTest::TearDown();
  }

  // Entries close up when one is freed, so entry 0 may be another emitter after a flush, and a
  // reference kept across the flush is no longer valid.
  CEfxCont& Emitter(uint32_t i = 0) { return *static_cast<CEfxCont*>(EfxContPool.items[i]); }
  // Runs the emitter to its end; the x of each emission point.
  std::vector<float> Run(int ticks = 200) {
    std::vector<float> points;
    // The loop stops as soon as an emitter release is queued. One left over from an earlier run
    // must be flushed first, or not a single tick runs.
    for (int tick = 0; tick < ticks && Queued(kAtodeEfxCont) == 0; ++tick) {
      const float before = Emitter().nextEmission;
      EfxContUpdate();
      if (Emitter().nextEmission != before) points.push_back(Emitter().lastPosition.x);
    }
    return points;
  }

  ModelNode* root = nullptr;
  FakeChar owner;
};

TEST_F(EmitterTest, NodesAreEnteredOncePerChildAndLeavesNever) {
  EXPECT_EQ(CountEffectNodes(root), 5);
  ModelNode* entries[8] = {};
  ASSERT_EQ(CollectEffectNodes(root, entries, 8), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(entries[i]->m_world.m[12], static_cast<float>(4 - i)) << i;

  // A node with two leaves is entered twice; one hidden without a mesh, or
  // below -20000, is not entered for its leaves.
  ModelNode* fork = AddNamedChild(root, "fork");
  fork->m_world.SetIdentity();
  AddNamedChild(fork, "a");
  AddNamedChild(fork, "b");
  // As a second child, fork gives root one more entry and has two of its own, one for each leaf: 5
  // + 2 + 1 = 8. Hiding it takes away its own two, while root's stays.
  EXPECT_EQ(CountEffectNodes(root), 5 + 2 + 1);
  fork->m_attr |= 0x20;
  EXPECT_EQ(CountEffectNodes(root), 5 + 1);
  fork->m_attr = 0;
  fork->m_world.m[14] = -20001.0f;
  EXPECT_EQ(CountEffectNodes(root), 5 + 1);
  EXPECT_EQ(CountEffectNodes(nullptr), 0);
}

TEST_F(EmitterTest, Duration30Interval10EmitsFourTimesThenIsReleased) {
  EfxContCreate(&owner, 7, 30, 10, kEmitterOwnerScale, 0, 0.0f);
  ASSERT_EQ(EfxContPool.count, 1u);
  const CEfxCont& e = Emitter();
  EXPECT_EQ(e.nodeCount, 5);
  EXPECT_EQ(e.lastNode, -1);
  EXPECT_EQ(e.effect, 7);
  // The emitter keeps the address of the owner's field, not its value, so the owner has to outlive
  // it.
  EXPECT_EQ(e.speedSource, &owner.timeScale);
  int emissions = 0, ticks = 0;
  // At time scale 1 an update takes 1 off the time left. Tick 30 brings it to 0 and still emits;
  // tick 31 goes below 0 and queues the release.
  while (Queued(kAtodeEfxCont) == 0 && ticks < 100) {
    const float before = e.nextEmission;
    EfxContUpdate();
    ++ticks;
    if (e.nextEmission != before) {
      ++emissions;
      // At once, then whenever the time left reaches 20, 10 and 0.
      EXPECT_TRUE(ticks == 1 || ticks == 10 || ticks == 20 || ticks == 30) << ticks;
    }
  }
  EXPECT_EQ(emissions, 4);
  EXPECT_EQ(ticks, 31);
  EXPECT_EQ(Queued(kAtodeEfxCont, &e), 1);
  EfxContUpdate();
  EXPECT_EQ(Queued(kAtodeEfxCont), 1) << "a finished emitter is passed over";

  // Measured after the release was queued, since the memory comes back only at the flush. From
  // there on `e` refers to a freed record.
  const uint64_t free = GetMemHeap().FreeBytes();
  EXPECT_EQ(RunQueued(kAtodeEfxCont), 1);
  EXPECT_EQ(EfxContPool.count, 0u);
  EXPECT_GT(GetMemHeap().FreeBytes(), free) << "the node array went with it";
}

TEST_F(EmitterTest, SpacingZeroTakesTheRandomNodeEachTime) {
  crt::srand(11);
  std::vector<float> expected;
  // One random number is drawn per emission: a draw of 7 gives entry 7 % 5 = 2, which is the node
  // at x = 2.
  for (int i = 0; i < 4; ++i) expected.push_back(static_cast<float>(4 - crt::rand() % 5));
  for (int i = 1; i < 4; ++i) ASSERT_NE(expected[i], expected[i - 1]) << "the fixture wants no repeat";
  // The same seed again makes the emitter draw the numbers just predicted, so nothing may use the
  // generator in between.
  crt::srand(11);
  EfxContCreate(&owner, 7, 30, 10, kEmitterOwnerScale, 0, 0.0f);
  EXPECT_EQ(Run(), expected);
}

TEST_F(EmitterTest, SpacingBeyondTheModelTakesTheFarthestNode) {
  struct Case {
    int32_t attach;
    float spacing;
  };
  // No node is 100 away on a chain this short, so the farthest has to do. A duration of 90 at
  // interval 10 emits 1 + 9 = 10 times.
  for (const Case c : {Case{0, 100.0f}, Case{1, 100.0f}}) {
    EfxContCreate(&owner, 7, 90, 10, kEmitterGlobalFactor, c.attach, c.spacing);
    const std::vector<float> points = Run();
    ASSERT_EQ(points.size(), 10u);
    for (size_t i = 1; i < points.size(); ++i) {
      // Equal distances take the first entry in node order (n4 before root).
      const float farthest = points[i - 1] <= 2.0f ? 4.0f : 0.0f;
      EXPECT_EQ(points[i], farthest) << "attach " << c.attach << " emission " << i;
    }
    EXPECT_TRUE(points[1] == 0.0f || points[1] == 4.0f);
    RunQueued(kAtodeEfxCont);
  }
  // From the middle node both ends are equally far: the first in node order wins.
  EfxContCreate(&owner, 7, 30, 10, kEmitterOwnerScale, 0, 100.0f);
  // Entry 2 is the node at x = 2, so both fields are set to agree with each other.
  Emitter().lastNode = 2;
  Emitter().lastPosition = Vec4::Vec4XYZ(2.0f, 0.0f, 0.0f);
  EfxContUpdate();
  EXPECT_EQ(Emitter().lastNode, 0);
  EXPECT_EQ(Emitter().lastPosition.x, 4.0f);
  EfxContFreeAll();
  // A spacing that only rules out the last point picks among the others.
  EfxContCreate(&owner, 7, 90, 10, kEmitterOwnerScale, 0, 0.5f);
  // Neighbouring nodes are 1 apart, so 0.5 excludes just the point last used, at distance 0.
  const std::vector<float> points = Run();
  for (size_t i = 1; i < points.size(); ++i) EXPECT_NE(points[i], points[i - 1]) << i;
}

TEST_F(EmitterTest, AnOwnersRemovalReleasesItsEmittersAtTheNextFlush) {
  FakeChar other;
  other.motion.model = root;
  // `other` borrows the fixture's model. The guard lets go of it even when an ASSERT leaves the
  // test early, and being declared later it runs before `other` is destroyed.
  struct Unbind {
    FakeChar& c;
    ~Unbind() { c.motion.model = nullptr; }
  } unbind{other};
  EfxContCreate(&owner, 1, 100, 10, 0, 0, 0.0f);
  EfxContCreate(&other, 2, 100, 10, 0, 0, 0.0f);
  EfxContCreate(&owner, 3, 100, 10, 0, 0, 0.0f);
  PSEContCreate(&owner, 5, 0, 0, 0, 0, 60, 10, 1, 0, 0, -1, -1);
  PSEContCreate(&other, 6, 0, 0, 0, 0, 60, 10, 1, 0, 0, -1, -1);
  const Vec4 above{};
  SpawnBounceText(&above, &owner, nullptr, "CURSE", 0x00FF00FFu, 1.0f, 1);
  game().gameMain = &scene();  // the character-removal routine works in play
  DetachObjectEverywhere(&owner);
  game().gameMain = nullptr;
  EXPECT_EQ(Queued(kAtodeEfxCont), 2);
  EXPECT_EQ(Queued(kAtodeBounceText), 1) << "its status word ends too";
  EXPECT_EQ(Queued(kAtodePSECont), 1);
  EXPECT_EQ(EfxContPool.count, 3u) << "until the flush";
  EXPECT_EQ(RunQueued(kAtodeEfxCont), 2);
  EXPECT_EQ(RunQueued(kAtodePSECont), 1);
  ASSERT_EQ(EfxContPool.count, 1u);
  EXPECT_EQ(Emitter().owner, &other);
  ASSERT_EQ(PSEContPool.count, 1u);
  EXPECT_EQ(static_cast<CPSECont*>(PSEContPool.items[0])->sound, 6);

  // Freed with the map while a release is still queued: the release finds nothing.
  EfxContReleaseByOwner(&other);
  // The queued release still refers to this record, so freeing the record must also take the entry
  // off the queue, or a later flush would reach freed memory.
  EfxContFreeAll();
  EXPECT_EQ(Queued(kAtodeEfxCont), 0) << "revoked with the record";
  EXPECT_EQ(EfxContPool.count, 0u);
}

TEST_F(EmitterTest, TheNinthAndSeventeenthAreDropped) {
  for (int i = 0; i < 9; ++i) EfxContCreate(&owner, i, 30, 10, 0, 0, 0.0f);
  EXPECT_EQ(EfxContPool.count, 8u);
  for (int i = 0; i < 17; ++i) PSEContCreate(&owner, i, 0, 0, 0, 0, 30, 10, 1, 0, 0, -1, -1);
  EXPECT_EQ(PSEContPool.count, 16u);
  PSEContFreeAll();
  // The pool was emptied just before, so a count of 0 can only mean that this call added nothing.
  PSEContCreate(nullptr, 1, 0, 0, 0, 0, 30, 10, 1, 0, 0, -1, -1);
  EXPECT_EQ(PSEContPool.count, 0u) << "an emitter without owner is not kept";
  EfxContFreeAll();
  FakeChar bare;  // no model
  EfxContCreate(&bare, 1, 30, 10, 0, 0, 0.0f);
  EXPECT_EQ(EfxContPool.count, 0u);
}

TEST_F(EmitterTest, AFixedSoundIsPlacedFromTheOwnerAtCreation) {
  owner.SetPos(10.0f, 20.0f, 1.0f);
  owner.motion.yaw = 1.5707964f;
  // The offset (2, 0) turned by -90 degrees becomes (0, -2), which puts the sound at (10, 18), and
  // the height is 1 + 0.5. The next call has 1 where this one has 0 after the interval, and keeps
  // its offset unturned.
  PSEContCreate(&owner, 9, 2.0f, 0.0f, 0.5f, 123.0f, 45.0f, 15.0f, 0, 0, 2, 5.0f, -1.0f);
  PSEContCreate(&owner, 9, 2.0f, 0.0f, 0.5f, 0.0f, 45.0f, 15.0f, 1, 0, 2, 5.0f, -1.0f);
  PSEContCreate(&owner, 9, -30000.0f, 0.0f, 0.0f, 0.0f, 45.0f, 15.0f, 0, 0, 2, -1.0f, -1.0f);
  const auto& fixed = *static_cast<CPSECont*>(PSEContPool.items[0]);
  EXPECT_NEAR(fixed.position[0], 10.0f, 1e-5f);
  EXPECT_NEAR(fixed.position[1], 18.0f, 1e-5f) << "turned by minus the heading";
  EXPECT_NEAR(fixed.position[2], 1.5f, 1e-6f);
  EXPECT_EQ(fixed.duration, 45.0f);
  EXPECT_EQ(fixed.remaining, 45.0f);
  EXPECT_EQ(fixed.nextPlay, 45.0f) << "the first play at once";
  EXPECT_EQ(fixed.interval, 15.0f);
  EXPECT_EQ(fixed.volume, 100);
  EXPECT_EQ(fixed.motion, -1);
  EXPECT_EQ(fixed.layer, -1);
  const auto& carried = *static_cast<CPSECont*>(PSEContPool.items[1]);
  EXPECT_EQ(carried.position[0], 2.0f) << "an offset from the owner";
  const auto& unplaced = *static_cast<CPSECont*>(PSEContPool.items[2]);
  EXPECT_EQ(unplaced.position[0], -30000.0f) << "a sound without position stays without";
}

}  // namespace
