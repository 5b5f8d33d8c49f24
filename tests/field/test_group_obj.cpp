// Group objects: building and growing parts, blocking, walking through,
// attack hits and bounces, script cuts, drops and the per-tick fades.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "core/memory/mem_ref.h"
#include "effect/efx_def.h"
#include "effect/efx_library.h"
#include "field/group_obj.h"
#include "field/map_services.h"
#include "game/maps/spawn_object.h"
#include "platform/crt.h"
#include "shell/global.h"
#include "shell/system_data.h"
#include "tests/field/field_object_scene.h"

namespace {

// Drives group objects through building, growing, blocking, contact, attacks, script cuts and
// fading. Tests make a group with Group() or straight from the pool, set fields of its parts
// directly, then call the field functions, which find groups through the shared GroupObjPool.
// Results are read back from the instances' alive marks, the drop queue and the cut flag word.
// Because pool, queue and flags are shared, loops over cases release their group and reset the
// flag before the next case where leftovers would count.
constexpr int32_t kCutFlag = 900;

class GroupObjTest : public FieldObjectScene {
protected:
  void SetUp() override {
    FieldObjectScene::SetUp();
    ASSERT_TRUE(GroupObjPool.Create(4, "GroupObj", kPoolBack));
    OpenDropQueue();
    // The test kind needs this animation so that the bounce tests can see it played.
    kind_->Anim("ANI_HAJIKARE");
    // A fixed seed makes the random draws from this generator the same on each run.
    crt::srand(7);
  }
  void TearDown() override {
    // Drops() takes the queued drops out as it returns them, so this call empties the queue before
    // it is closed.
    Drops();
    while (GroupObjPool.count > 0) {
      auto* g = static_cast<GroupObj*>(GroupObjPool.items[0]);
      g->Release();
      GroupObjPool.Remove(g);
    }
    GroupObjPool.Clear();
    CloseDropQueue();
    FieldObjectScene::TearDown();
  }

  // A group of the mode with one part over -10..10 (z -5..5) of `count`
  // instances one unit apart along x from x0, each 1 x 1.
  GroupObj* Group(int16_t mode, int16_t solid, int32_t count = 1, float x0 = 0.0f) {
    // The pool owns the storage and the object is constructed in place, so a group ends with
    // Release and Remove, never with delete.
    auto* g = new (GroupObjPool.Add(sizeof(GroupObj), "GroupObj")) GroupObj();
    GroupBuildParams params{};
    params.stepX = params.stepY = 1.0f;
    params.mode = mode;
    // These -1 values leave the group without a pass item, cut effect, cut sound, hit effect or
    // hit sound. words[1], the hit mask, stays 0.
    params.words[0] = -1;
    params.words[2] = params.words[3] = -1;
    params.hitWords[0] = params.hitWords[1] = -1;
    params.damage = 10.0f;
    params.pattern = solid;
    params.cells = 1;
    g->Build(params, 0);
    g->SetPart(0, Vec4{-10, -10, -5, 0}, Vec4{10, 10, 5, 0}, count, 0, 0, 0, -1, 0, -1, 0, 0, 1);
    // Count 4 from x0 0 gives instances at x 0, 1, 2 and 3, the layout the script cut cases count
    // on.
    for (int32_t i = 0; i < count; ++i) g->SetInstance(0, i, Vec4{x0 + static_cast<float>(i), 0, 0, 1}, 0);
    return g;
  }
  // Sums the alive marks over all parts, which gives a count because a mark is 0 or 1.
  static int32_t Alive(const GroupObj& g) {
    int32_t n = 0;
    for (int32_t k = 0; k < g.partCount; ++k)
      for (int32_t i = 0; i < g.parts[k].instanceCount; ++i) n += g.parts[k].instances[i].alive;
    return n;
  }
  // The party leader (a recording player of the test kind) at the point.
  Rec<CPlayer>* Leader(float x, float y) {
    auto* c = Make<CPlayer>(1, x, y, 0.0f);
    c->kind = 1;
    // The size is a full width: 1.0 gives the radius of 0.5 used in the blocking cases.
    c->motion.mapCollisionSize = 1.0f;
    game.ControlledCharacter = c;
    return c;
  }

};

TEST_F(GroupObjTest, BuildTakesTheWordsInOrder) {
  auto* g = new (GroupObjPool.Add(sizeof(GroupObj), "GroupObj")) GroupObj();
  EXPECT_EQ(g->passItem, -1);
  EXPECT_EQ(g->cutEffect, -1);
  EXPECT_EQ(g->hitEffect, -1);
  // The constructor has already set the model clocks, somewhere from 0 to 999, so later tests
  // compare them with a value they read first.
  for (float t : g->modelTimes) EXPECT_TRUE(t >= 0.0f && t <= 999.0f);
  GroupBuildParams params{};
  params.stepX = 1.5f;
  params.stepY = 2.5f;
  params.mode = 1;
  params.words[0] = 0x70002;  // only the low 16 bits are the item
  params.words[1] = 0x40;
  params.words[2] = 1234;
  // The sound words are cut to 16 bits like the item: 0x10011 leaves 0x11, and 0x20009 below
  // leaves 9.
  params.words[3] = 0x10011;
  params.hitWords[0] = 55;
  params.hitWords[1] = 0x20009;
  params.damage = 12.5f;
  params.pattern = 1;
  params.cells = 3;
  // The second argument is what comes back as gaugeGain.
  EXPECT_EQ(g->Build(params, 1), 1);
  EXPECT_EQ(g->instanceWidth, 1.5f);
  EXPECT_EQ(g->instanceDepth, 2.5f);
  EXPECT_EQ(g->mode, 1);
  EXPECT_EQ(g->passItem, 2);
  EXPECT_EQ(g->hitMask, 0x40u);
  EXPECT_EQ(g->cutEffect, 1234);
  EXPECT_EQ(g->cutSound, 0x11);
  EXPECT_EQ(g->hitEffect, 55);
  EXPECT_EQ(g->hitSound, 9);
  EXPECT_EQ(g->contactDamage, 12.5f);
  EXPECT_EQ(g->solid, 1);
  EXPECT_EQ(g->gaugeGain, 1);
  EXPECT_EQ(g->viewRange, 30);
  ASSERT_EQ(g->partCount, 3);
  ASSERT_NE(g->parts, nullptr);
  // Build makes the three parts but fills none of them, so the first one is still free.
  EXPECT_EQ(g->FindFreePart(), 0);
  for (const auto* m : g->models) EXPECT_EQ(m, nullptr) << "empty paths load nothing";
}

TEST_F(GroupObjTest, ModelPathsLeavingTheDataFolderLoadNothing) {
  auto* g = new (GroupObjPool.Add(sizeof(GroupObj), "GroupObj")) GroupObj();
  const char* paths[] = {"../outside/grass.mdl", "map/../../grass.mdl", "..\\grass.mdl"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    GroupBuildParams params{};
    std::snprintf(params.modelPaths[0], sizeof params.modelPaths[0], "%s", path);
    // cells stays 0, so Build is asked for no parts, and a change in the free bytes would have to
    // come from a model.
    const uint64_t before = GetMemHeap().FreeBytes();
    g->Build(params, 0);
    EXPECT_EQ(g->models[0], nullptr);
    EXPECT_EQ(GetMemHeap().FreeBytes(), before) << "no model node was made";
  }
  // A path filling its field without an end is no path.
  GroupBuildParams params{};
  // snprintf would end the text with a zero, so memset fills the whole field to get a path without
  // one.
  std::memset(params.modelPaths[1], 'a', sizeof params.modelPaths[1]);
  g->Build(params, 0);
  EXPECT_EQ(g->models[1], nullptr);
}

// Every registration of an instance array names the array's holder in the
// grown part array, and nothing is left registered for the old one.
TEST_F(GroupObjTest, GrowingPartsMovesEveryInstanceRegistration) {
  for (int32_t grow : {1, 3}) {
    SCOPED_TRACE(grow);
    auto* g = new (GroupObjPool.Add(sizeof(GroupObj), "GroupObj")) GroupObj();
    g->GrowParts(3);
    ASSERT_EQ(g->partCount, 3);
    // Part 1 is left empty between two filled ones. It must stay the first free part after
    // growing, ahead of the new parts at the end.
    for (int32_t k : {0, 2}) g->SetPart(k, Vec4{}, Vec4{1, 1, 1, 0}, 2, 0, 0, 0, -1, 0, -1, 0, 0, 1);
    EXPECT_EQ(g->FindFreePart(), 1);
    const MemRefRegistry& registry = GetMemRefRegistry();
    // Counted once three registrations exist for this group: the part array and two instance
    // arrays. Growing has to keep the number, so an old entry may neither stay behind nor go
    // missing.
    const uint32_t used = registry.Used();
    GroupInstance* arrays[] = {g->parts[0].instances, g->parts[2].instances};
    g->GrowParts(grow);
    ASSERT_EQ(g->partCount, 3 + grow);
    EXPECT_EQ(registry.Used(), used);
    // The instance arrays keep their addresses. What changes is the place that holds the pointer,
    // since the parts now sit in a new array.
    EXPECT_EQ(g->parts[0].instances, arrays[0]);
    EXPECT_EQ(g->parts[2].instances, arrays[1]);
    for (int32_t k = 0; k < g->partCount; ++k) {
      int32_t holders = 0;
      // The holder is the address of the instances field inside the current part array. An entry
      // still naming the old array would match no part, and its part would count 0 holders instead
      // of 1.
      for (uint32_t e = 0; e < registry.Capacity(); ++e)
        if (registry.Entries()[e].block != 0 && registry.Entries()[e].holder == &g->parts[k].instances) ++holders;
      EXPECT_EQ(holders, k == 0 || k == 2 ? 1 : 0) << "part " << k;
    }
    EXPECT_EQ(g->FindFreePart(), 1);
    g->Release();
    EXPECT_EQ(registry.Used(), used - 3) << "the part array and both instance arrays";
    GroupObjPool.Remove(g);
  }
}

TEST_F(GroupObjTest, APartCutBeforeTheLoadGetsNoInstances) {
  struct Case {
    int32_t flag;
    uint32_t value;
    int16_t alive;
  };
  // A set flag stops the instance and a clear one lets it live. Flags 0 and -1 mean no flag: word
  // 900 is 1 in both cases and the instance still lives.
  const Case cases[] = {{kCutFlag, 1, 0}, {kCutFlag, 0, 1}, {0, 1, 1}, {-1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    game.flags.words[kCutFlag] = c.value;
    // The groups are not released here, so the four cases use up all four slots of the pool. A
    // fifth case would need a release in the loop.
    auto* g = Group(0, 0, 0);
    g->SetPart(0, Vec4{}, Vec4{}, 2, c.flag, 0, 0, -1, 0, -1, 0, 0, 1);
    g->SetInstance(0, 1, Vec4{3, 4, 5, 1}, 2);
    g->SetInstance(0, 2, Vec4{}, 0);  // past the array
    EXPECT_EQ(g->parts[0].instances[1].alive, c.alive);
    // Instance 0 was never set, and the write past the array must not have reached it.
    EXPECT_EQ(g->parts[0].instances[0].alive, 0);
  }
}

TEST_F(GroupObjTest, OnlyHardSolidGroupsBlock) {
  struct Case {
    int16_t mode, solid, passItem, held;
    int32_t blocks;
  };
  // Grass without a pass item lets the leader through. With pass item 5 it stops a leader who does
  // not hold 5 and opens for one who does. A rock blocks when its solid word is 1.
  const Case cases[] = {
      {0, 1, -1, -1, 0},   // grass
      {2, 1, -1, 5, 0},    // grass, whatever is held
      {1, 1, -1, -1, 1},   // rock
      {1, 0, -1, -1, 0},   // rock that never blocks
      {0, 1, 5, -1, 1},    // passable only with item 5
      {0, 1, 5, 5, 0},
      {3, 1, -1, -1, 1},
  };
  auto* c = Leader(0.0f, 0.0f);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.mode << " " << k.solid << " " << k.passItem << " " << k.held);
    // At 0.8 the instance is within reach for rock (1.0) and for the narrower grass box (0.925),
    // so the result depends on the rules and not on the distance.
    auto* g = Group(k.mode, k.solid, 1, 0.8f);
    g->passItem = k.passItem;
    // Set after the group is built: the hit test reads the held item at the time of the call.
    main.ActiveFieldItem = k.held;
    Vec4 at{0, 0, 0, 1};
    EXPECT_EQ(GroupObjHitTest(c, &at), k.blocks);
    g->parts[0].instances[0].alive = 0;
    EXPECT_EQ(GroupObjHitTest(c, &at), 0) << "a cut instance";
    g->Release();
    GroupObjPool.Remove(g);
  }
  main.ActiveFieldItem = -1;
}

TEST_F(GroupObjTest, CuttableGroupsBlockInANarrowerBox) {
  // Radius 0.5 and half an instance: reach 1.0 in x; the cuttable box loses
  // 0.075 of the instance width on each side.
  auto* c = Leader(0.0f, 0.0f);
  struct Case {
    int16_t mode;
    float x;
    int32_t blocks;
  };
  // Rock reaches 0.5 + 0.5 = 1.0 with the edge included, so 1.0 blocks and 1.01 does not. Grass
  // reaches 1.0 - 0.075 = 0.925, so 0.92 blocks and 0.93 does not.
  const Case cases[] = {{1, 1.0f, 1}, {1, 1.01f, 0}, {0, 0.92f, 1}, {0, 0.93f, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.mode << " " << k.x);
    auto* g = Group(k.mode, 1, 1, k.x);
    g->passItem = 3;  // held item -1: the grass blocks too
    Vec4 at{0, 0, 0, 1};
    EXPECT_EQ(GroupObjHitTest(c, &at), k.blocks);
    g->Release();
    GroupObjPool.Remove(g);
  }
}

TEST_F(GroupObjTest, WalkingThroughGrassCutsOneTuftPerStep) {
  auto* c = Leader(0.0f, 0.0f);
  auto* g = Group(0, 0, 2, 0.0f);
  g->parts[0].cutFlag = kCutFlag;
  // An equal minimum and maximum with a chance of 1000 makes exactly one drop certain, so the test
  // does not depend on the random draws.
  g->parts[0].minDrops = g->parts[0].maxDrops = 1;
  g->parts[0].normalItem = 40;
  g->parts[0].normalChance = 1000;
  game.flags.words[kCutFlag] = 0;
  EXPECT_EQ(GroupObjContact(c), 1);
  EXPECT_EQ(Alive(*g), 1);
  // The flag is set with the first tuft cut, although the second still stands.
  EXPECT_EQ(game.flags.words[kCutFlag], 1u);
  const std::vector<Drop> drops = Drops();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].item, 40);
  EXPECT_EQ(drops[0].kind, 0x40000u);
  // The flag is set by now, yet the second tuft is cut as usual: a set flag keeps instances out
  // when a part is loaded and does not protect those already there.
  EXPECT_EQ(GroupObjContact(c), 1);
  EXPECT_EQ(Alive(*g), 0);
  EXPECT_EQ(GroupObjContact(c), 0) << "nothing left to touch";
}

TEST_F(GroupObjTest, HardInstancesHurtTheLeaderOnceATimer) {
  auto* c = Leader(0.0f, 0.0f);
  auto* g = Group(1, 1, 1, 0.5f);
  g->contactDamage = 10.0f;
  c->status.hp = c->status.maxHp = 200.0f;
  EXPECT_EQ(GroupObjContact(c), 1);
  EXPECT_EQ(c->damageCooldown, 10.0f);
  const float hurt = c->status.hp;
  EXPECT_LT(hurt, 200.0f);
  // Contact is still reported as 1 while the timer runs; only the damage is held back. No time
  // passes between the two calls, so the timer is still at 10.
  EXPECT_EQ(GroupObjContact(c), 1);
  EXPECT_EQ(c->status.hp, hurt) << "the timer still runs";
  EXPECT_EQ(Alive(*g), 1) << "a hard instance is never cut by walking";
}

TEST_F(GroupObjTest, DropCountsStayBelowAnUnequalMaximum) {
  struct Case {
    int16_t minDrops, maxDrops;
    std::set<size_t> counts;
  };
  // From 1 to 3 gives 1 or 2, never 3, while equal bounds give just that number. With the bounds
  // the wrong way round, 3 to 1, the count is 1.
  const Case cases[] = {{1, 3, {1, 2}}, {2, 2, {2}}, {0, 0, {0}}, {3, 1, {1}}};
  auto* c = Leader(0.0f, 0.0f);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.minDrops << " to " << k.maxDrops);
    std::set<size_t> seen;
    // Forty runs give both counts of the 1 to 3 case ample chance to turn up; the set keeps the
    // distinct ones.
    for (int32_t run = 0; run < 40; ++run) {
      auto* g = Group(0, 0, 1, 0.0f);
      GroupPart& p = g->parts[0];
      p.minDrops = k.minDrops;
      p.maxDrops = k.maxDrops;
      p.normalItem = 12;
      // A certain item for each drop makes the queue's length equal to the count that was drawn.
      p.normalChance = 1000;
      ASSERT_EQ(GroupObjContact(c), 1);
      seen.insert(Drops().size());
      g->Release();
      GroupObjPool.Remove(g);
    }
    EXPECT_EQ(seen, k.counts);
  }
}

TEST_F(GroupObjTest, RareDropsComeFirstAndChancesArePerMille) {
  struct Case {
    int16_t rareItem, rareChance, normalItem, normalChance;
    int32_t item;  // of every drop; -1 none
  };
  // A certain rare item wins over an equally certain normal one. With a rare chance of 0, or a
  // rare item of -1, the normal item is tried instead. When both chances are 0 nothing drops, even
  // though two drops were asked for.
  const Case cases[] = {{7, 1000, 8, 1000, 7}, {7, 0, 8, 1000, 8}, {-1, 1000, 8, 1000, 8}, {7, 0, 8, 0, -1}};
  auto* c = Leader(0.0f, 0.0f);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.item);
    auto* g = Group(0, 0, 1, 0.0f);
    GroupPart& p = g->parts[0];
    p.minDrops = p.maxDrops = 2;
    p.rareItem = k.rareItem;
    p.rareChance = k.rareChance;
    p.normalItem = k.normalItem;
    p.normalChance = k.normalChance;
    ASSERT_EQ(GroupObjContact(c), 1);
    const std::vector<Drop> drops = Drops();
    EXPECT_EQ(drops.size(), k.item < 0 ? 0u : 2u);
    for (const Drop& d : drops) EXPECT_EQ(d.item, k.item);
    g->Release();
    GroupObjPool.Remove(g);
  }
}

TEST_F(GroupObjTest, ScriptCutsDropNothingAndSetNoFlag) {
  struct Case {
    int32_t solidOnly, boxTest;
    int16_t mode, solid;
    float radius;
    int32_t alive;  // of the instances at x 0, 1, 2, 3
  };
  // With solidOnly set, a group is cut only if its mode is 1 and its solid word is 1; the third
  // and fourth rows differ in the solid word alone. Radius 0.5 reaches just the instance at x 0,
  // which leaves 3.
  const Case cases[] = {
      {0, 0, 0, 0, 1.5f, 2},  // within 1.5 of the origin: x 0 and 1
      {1, 0, 0, 0, 1.5f, 4},  // grass is not solid
      {1, 0, 1, 1, 1.5f, 2},
      {1, 0, 1, 0, 1.5f, 4},
      {0, 1, 0, 0, 2.0f, 2},  // half width (0.7071 x 2 + 1) / 2 = 1.2: x 0 and 1
      {0, 0, 0, 0, 0.5f, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.solidOnly << k.boxTest << k.mode << k.solid << " " << k.radius);
    auto* g = Group(k.mode, k.solid, 4, 0.0f);
    g->parts[0].cutFlag = kCutFlag;
    // Two drops would be certain if the leader walked through, so an empty queue shows that script
    // cuts skip the drops. The flag is cleared below for the same reason.
    g->parts[0].minDrops = g->parts[0].maxDrops = 2;
    g->parts[0].normalItem = 1;
    g->parts[0].normalChance = 1000;
    game.flags.words[kCutFlag] = 0;
    const Vec4 at{0, 0, 0, 1};
    GroupObjDamage(&at, k.radius, 0, k.solidOnly, k.boxTest);
    EXPECT_EQ(Alive(*g), k.alive);
    EXPECT_TRUE(Drops().empty());
    EXPECT_EQ(game.flags.words[kCutFlag], 0u);
    g->Release();
    GroupObjPool.Remove(g);
  }
}

TEST_F(GroupObjTest, PartsFadeByTheLookAtPointAndCooldownsRunDown) {
  auto* g = Group(0, 0, 1, 0.0f);
  // Three steps run over a cooldown of 2, which shows that it stops at 0 and does not go negative.
  g->parts[0].hitCooldown = 2;
  // The camera looks at the origin, inside the part.
  const float rising[] = {0.1f, 0.2f, 0.3f};
  for (float fade : rising) {
    FieldObjectsStep(&main, 1.0f);
    EXPECT_NEAR(g->parts[0].fade, fade, 1e-6f);
  }
  EXPECT_EQ(g->parts[0].hitCooldown, 0);
  // The fade is capped: 0.3 plus twenty rises of 0.1 would otherwise be 2.3.
  for (int32_t i = 0; i < 20; ++i) GroupObjUpdate(1.0f);
  EXPECT_EQ(g->parts[0].fade, 1.0f);
  // Moved 50 away, past the range of 30: it falls back to 0 and stays.
  g->parts[0].minCorner.x = 50.0f;
  g->parts[0].maxCorner.x = 60.0f;
  const float t0 = g->modelTimes[0];
  // The step is 2.0, yet the fade drops by 0.1 as it would for 1.0, while the clocks advance by
  // the full 2.0. The fade moves per call and the clocks move by time.
  GroupObjUpdate(2.0f);
  EXPECT_NEAR(g->parts[0].fade, 0.9f, 1e-6f);
  EXPECT_EQ(g->modelTimes[0], t0 + 2.0f) << "a fading group is still visible";
  // Nine calls bring 0.9 down to 0. The other three show that it does not go below.
  for (int32_t i = 0; i < 12; ++i) GroupObjUpdate(1.0f);
  EXPECT_EQ(g->parts[0].fade, 0.0f);
  const float t1 = g->modelTimes[0];
  GroupObjUpdate(1.0f);
  EXPECT_EQ(g->modelTimes[0], t1) << "an unseen group's clocks stand";
}

TEST_F(GroupObjTest, SolidGroupsSeeAsFarAsTheViewOption) {
  struct Case {
    uint8_t option;
    float distance;  // from the look-at point to the part's edge
    bool seen;
  };
  // Options 0, 1 and 2 see 15, 35 and 65 units with the limit itself included; option 3 still sees
  // a part 9000 away. Grass in the test above used a fixed 30.
  const Case cases[] = {{0, 15.0f, true}, {0, 15.5f, false}, {1, 35.0f, true}, {1, 35.5f, false},
                        {2, 65.0f, true}, {2, 65.5f, false}, {3, 9000.0f, true}};
  // The system data is global and outlives the test, so the byte is put back at the end.
  const uint8_t kept = GetSystemData().bytes[27];
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int{k.option} << " " << k.distance);
    GetSystemData().bytes[27] = k.option;
    auto* g = Group(1, 1, 1, 0.0f);
    g->parts[0].minCorner.x = k.distance;
    g->parts[0].maxCorner.x = k.distance + 10.0f;
    // A new group starts at fade 0, so a single update tells whether the part is seen.
    GroupObjUpdate(1.0f);
    EXPECT_EQ(g->parts[0].fade > 0.0f, k.seen);
    g->Release();
    GroupObjPool.Remove(g);
  }
  GetSystemData().bytes[27] = kept;
}

// Sets up one attack for GroupObjRepel: a slot pointing at a definition and an object that sits at
// the origin with hit flag 0x4. All three are members, so the slot's pointers stay valid for the
// whole test. Tests change the object's attributes, flags and attacker between calls.
class GroupRepelTest : public GroupObjTest {
protected:
  void SetUp() override {
    GroupObjTest::SetUp();
    slot_.def = &def_;
    slot_.object = &object_;
    object_.position = Vec4{0, 0, 0, 1};
    object_.hitSphere[0] = 1.0f;
    object_.hitInfo.flags = 0x4;
  }
  EfxDef def_{};
  EfxObject object_{};
  EfxSlot slot_{};
};

TEST_F(GroupRepelTest, RocksFallOnlyToMatchingAttacksAfterTheirHits) {
  auto* leader = Leader(-3.0f, 0.0f);
  object_.hitInfo.attacker = leader;
  auto* g = Group(1, 1, 1, 0.5f);
  g->hitMask = 0x100;
  g->parts[0].hitsToCut = 2;
  struct Case {
    uint32_t mask;
    uint32_t flags;
    int16_t cooldown;
    int32_t alive;
    int16_t hitsLeft;
  };
  // The rows run in order on one group, each starting from the hits and cooldown the row before
  // left. Mask 0x300 in the last row shares bit 0x100 with the group, which is enough to match.
  const Case cases[] = {
      {0x100, 0x0, 0, 1, 2},    // an effect without flag 0x4 touches nothing
      {0x100, 0x4, 0, 1, 1},    // the first hit: cooldown 20
      {0x100, 0x4, 0, 1, 1},    // ignored during the cooldown
      {0x300, 0x4, 20, 0, 0},   // after the cooldown the counter runs out
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.mask << " " << k.flags);
    // Only the last row waits: twenty updates take the cooldown from 20 to 0, one per update,
    // before its attack lands.
    for (int16_t i = 0; i < k.cooldown; ++i) {
      EXPECT_EQ(g->parts[0].hitCooldown, 20 - i);
      GroupObjUpdate(1.0f);
    }
    object_.hitInfo.attributes = k.mask;
    object_.hitInfo.flags = k.flags;
    GroupObjRepel(&slot_);
    EXPECT_EQ(Alive(*g), k.alive);
    EXPECT_EQ(g->parts[0].hitsToCut, k.hitsLeft);
  }
  EXPECT_TRUE(leader->played.empty()) << "matching attacks never bounce";
}

TEST_F(GroupRepelTest, AnUnmatchedAttackBouncesTheLeaderOnce) {
  auto* leader = Leader(-3.0f, 0.0f);
  object_.hitInfo.attacker = leader;
  auto* g = Group(1, 1, 2, 0.2f);  // two instances in reach
  g->hitMask = 0x100;
  g->parts[0].hitsToCut = 1;
  object_.hitInfo.attributes = 0x1;
  // Attributes 0x1 and 0x2 combine to 0x3, which has no bit in common with the group's 0x100, so
  // the attack does not match.
  def_.hitAttributes = 0x2;
  GroupObjRepel(&slot_);
  EXPECT_EQ(object_.hitInfo.attributes, 0x3u) << "the definition's mask is stored back";
  // Both instances, at x 0.2 and 1.2, are in reach, but the bounce is played once.
  EXPECT_EQ(leader->played, std::vector<std::string>{"ANI_HAJIKARE"});
  EXPECT_EQ(Alive(*g), 2);
  // Pushed 0.2 straight away from the instance at x 0.2.
  EXPECT_NEAR(leader->motion.pushVector.x, -0.2f, 1e-5f);
  EXPECT_NEAR(leader->motion.pushVector.y, 0.0f, 1e-5f);
  GroupObjRepel(&slot_);
  EXPECT_EQ(leader->played.size(), 1u) << "not while the bounce plays";
  // The same attack by a monster is skipped; with 0x200 nobody bounces.
  leader->layers[0].curAnim = -1;
  object_.hitInfo.attributes = 0x200;
  GroupObjRepel(&slot_);
  EXPECT_EQ(leader->played.size(), 1u);
  auto* monster = Make<CPlayer>(0x100005, -3.0f, 0.0f, 0.0f);
  monster->kind = 4;
  object_.hitInfo.attacker = monster;
  // Back to 0x1 without the 0x200 bit, so that the attacker being a monster is the one reason left
  // for no bounce.
  object_.hitInfo.attributes = 0x1;
  GroupObjRepel(&slot_);
  EXPECT_TRUE(monster->played.empty());
  EXPECT_EQ(Alive(*g), 2);
}

TEST_F(GroupRepelTest, AttacksCutOnlyWithThePassItemInUse) {
  struct Case {
    int16_t mode, passItem, held;
    int32_t alive;
  };
  // Attacks cut mode 2, and if it has a pass item only while that item is held. Mode 1 stays up
  // when another item is held, and mode 0, which falls to walking, is not cut by an attack.
  const Case cases[] = {{2, -1, -1, 0}, {2, 5, -1, 1}, {2, 5, 5, 0}, {1, 5, 7, 1}, {0, -1, -1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.mode << " " << k.passItem << " " << k.held);
    auto* g = Group(k.mode, 1, 1, 0.5f);
    g->passItem = k.passItem;
    main.ActiveFieldItem = k.held;
    GroupObjRepel(&slot_);
    EXPECT_EQ(Alive(*g), k.alive);
    g->Release();
    GroupObjPool.Remove(g);
  }
  main.ActiveFieldItem = -1;
}

TEST_F(GroupObjTest, TheDrawColourTakesTheScenesBytesRedGreenBlueAlpha) {
  // The packed value 0x80FF4000 splits into alpha 0x80, red 0xFF, green 0x40 and blue 0x00.
  // Divided by 255 they go to w, x, y and z. The third case sets the blue byte alone, 0x33 = 51,
  // and 51 / 255 = 0.2 must land in z.
  struct Case {
    uint32_t packed;  // bytes blue, green, red, alpha
    Vec4 colour;
  } cases[] = {
      {0x80FF4000u, Vec4{1.0f, 64.0f / 255.0f, 0.0f, 128.0f / 255.0f}},
      {0xFFFFFFFFu, Vec4{1.0f, 1.0f, 1.0f, 1.0f}},
      {0x00000033u, Vec4{0.0f, 0.0f, 0.2f, 0.0f}},
  };
  for (const Case& c : cases) {
    main.mapAmbient = c.packed;
    const Vec4 got = GroupObjColour(main);
    EXPECT_FLOAT_EQ(got.x, c.colour.x) << std::hex << c.packed;
    EXPECT_FLOAT_EQ(got.y, c.colour.y) << std::hex << c.packed;
    EXPECT_FLOAT_EQ(got.z, c.colour.z) << std::hex << c.packed;
    EXPECT_FLOAT_EQ(got.w, c.colour.w) << std::hex << c.packed;
  }
}

}  // namespace
